#include "process_guard.h"

#include <windows.h>
#include <aclapi.h>

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace mutefield::guard {

namespace {

// --- the process's access list -------------------------------------------------

// What any process but the system may do with this one: wait for it, ask its
// name and exit code, read this list, end it. PROCESS_QUERY_INFORMATION too,
// which opens no memory, thread or handle of the process: screen readers
// open the program they read with it (with SYNCHRONIZE), and where it is
// refused, older ones fall silent in its window.
constexpr DWORD kOthersMay = SYNCHRONIZE | READ_CONTROL | PROCESS_QUERY_INFORMATION |
                             PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;

// A refused protection, with the error of the call that failed; read it
// right after that call, before anything else sets the thread's last error.
Protection refused(std::string_view name, std::string_view call, DWORD error = ::GetLastError()) {
  return {name, false, error, failed_call(call, error)};
}

struct SidBuffer {
  alignas(SID) BYTE bytes[SECURITY_MAX_SID_SIZE];
  PSID sid() noexcept { return bytes; }
};

bool well_known_sid(WELL_KNOWN_SID_TYPE type, SidBuffer& buffer) noexcept {
  DWORD size = sizeof buffer.bytes;
  return ::CreateWellKnownSid(type, nullptr, buffer.sid(), &size) != FALSE;
}

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

constexpr std::string_view kAccessList = "the access list that keeps other processes out of its memory";

// The user the process runs as, from its token; a refusal when it cannot
// be read.
std::optional<Protection> process_user(SidBuffer& buffer) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return refused(kAccessList, "OpenProcessToken");
  const UniqueHandle token(raw);
  alignas(TOKEN_USER) BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, bytes, sizeof bytes, &size))
    return refused(kAccessList, "GetTokenInformation(TokenUser)");
  if (!::CopySid(sizeof buffer.bytes, buffer.sid(), reinterpret_cast<TOKEN_USER*>(bytes)->User.Sid))
    return refused(kAccessList, "CopySid");
  return std::nullopt;
}

// Only allowing entries: a denying one for Everyone would shut out the
// system too, which is in Everyone. The Owner Rights identity replaces the
// rights an owner has implicitly (reading and changing the list) by the ones
// granted here; the user's own entry grants the same where the system does
// not know that identity (Wine).
Protection restrict_process_access() {
  SidBuffer system, owner_rights, user;
  if (!well_known_sid(WinLocalSystemSid, system)) return refused(kAccessList, "CreateWellKnownSid(LocalSystem)");
  if (!well_known_sid(WinCreatorOwnerRightsSid, owner_rights))
    return refused(kAccessList, "CreateWellKnownSid(OwnerRights)");
  if (auto refusal = process_user(user)) return *refusal;
  const auto acl_size = static_cast<DWORD>(sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                                           ::GetLengthSid(system.sid()) + ::GetLengthSid(owner_rights.sid()) +
                                           ::GetLengthSid(user.sid()));
  alignas(DWORD) BYTE acl_bytes[sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)];
  auto* acl = reinterpret_cast<PACL>(acl_bytes);
  if (!::InitializeAcl(acl, acl_size, ACL_REVISION)) return refused(kAccessList, "InitializeAcl");
  if (!::AddAccessAllowedAce(acl, ACL_REVISION, PROCESS_ALL_ACCESS, system.sid()) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, kOthersMay, owner_rights.sid()) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, kOthersMay, user.sid()))
    return refused(kAccessList, "AddAccessAllowedAce");
  // Protected: nothing is inherited into it from the token's defaults.
  const DWORD error = ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT,
                                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, acl, nullptr);
  if (error != ERROR_SUCCESS) return refused(kAccessList, "SetSecurityInfo", error);
  return applied(kAccessList);
}

// --- crashes -----------------------------------------------------------------------

// Windows Error Reporting would write a dump of the whole memory, heap and
// hidden text included. A crash ends the process instead, with the
// exception's code as its exit code.
LONG WINAPI end_without_report(EXCEPTION_POINTERS* exception) {
  ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

// --- wiping frees ------------------------------------------------------------------

// The functions whose import entries are redirected; each wipes the block it
// is handed, then passes it on to the function the entry named before.
using FreeFunction = void(__cdecl*)(void*);
using ReallocFunction = void*(__cdecl*)(void*, std::size_t);
using HeapFreeFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapReAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HandleFreeFunction = HGLOBAL(WINAPI*)(HGLOBAL);

FreeFunction c_free = nullptr;
ReallocFunction c_realloc = nullptr;
HeapFreeFunction heap_free = nullptr;
HeapReAllocFunction heap_realloc = nullptr;
HandleFreeFunction global_free = nullptr;
HandleFreeFunction local_free = nullptr;

void __cdecl wiping_free(void* block) {
  if (block != nullptr) ::SecureZeroMemory(block, ::_msize(block));
  c_free(block);
}

// Growing always moves to a new block: the run-time's realloc may move the
// block itself and leave the old bytes unwiped. Shrinking keeps the block
// and wipes what it no longer holds.
void* __cdecl wiping_realloc(void* block, std::size_t size) {
  if (block == nullptr) return c_realloc(nullptr, size);
  if (size == 0) {
    wiping_free(block);
    return nullptr;
  }
  const std::size_t old_size = ::_msize(block);
  if (size <= old_size) {
    ::SecureZeroMemory(static_cast<char*>(block) + size, old_size - size);
    return block;
  }
  void* moved = std::malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_size);
  wiping_free(block);
  return moved;
}

BOOL WINAPI wiping_heap_free(HANDLE heap, DWORD flags, LPVOID block) {
  if (block != nullptr) {
    const SIZE_T size = ::HeapSize(heap, 0, block);
    if (size != static_cast<SIZE_T>(-1)) ::SecureZeroMemory(block, size);
  }
  return heap_free(heap, flags, block);
}

// As wiping_realloc; a block that may not move stays where it is or fails.
LPVOID WINAPI wiping_heap_realloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  const SIZE_T old_size = block != nullptr ? ::HeapSize(heap, 0, block) : static_cast<SIZE_T>(-1);
  if (old_size == static_cast<SIZE_T>(-1) || (flags & HEAP_REALLOC_IN_PLACE_ONLY) != 0)
    return heap_realloc(heap, flags, block, size);
  if (size <= old_size) {
    ::SecureZeroMemory(static_cast<char*>(block) + size, old_size - size);
    return heap_realloc(heap, flags | HEAP_REALLOC_IN_PLACE_ONLY, block, size);
  }
  void* moved = ::HeapAlloc(heap, flags & (HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS | HEAP_ZERO_MEMORY), size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_size);
  wiping_heap_free(heap, flags & HEAP_NO_SERIALIZE, block);
  return moved;
}

// Global and local memory may be movable, reached only through a lock.
template <SIZE_T (WINAPI* size_of)(HGLOBAL), LPVOID (WINAPI* lock)(HGLOBAL), BOOL (WINAPI* unlock)(HGLOBAL)>
void wipe_handle(HGLOBAL memory) {
  if (memory == nullptr) return;
  const SIZE_T size = size_of(memory);
  if (size == 0) return;
  if (void* bytes = lock(memory)) {
    ::SecureZeroMemory(bytes, size);
    unlock(memory);
  }
}

HGLOBAL WINAPI wiping_global_free(HGLOBAL memory) {
  wipe_handle<::GlobalSize, ::GlobalLock, ::GlobalUnlock>(memory);
  return global_free(memory);
}

HLOCAL WINAPI wiping_local_free(HLOCAL memory) {
  wipe_handle<::LocalSize, ::LocalLock, ::LocalUnlock>(memory);
  return local_free(memory);
}

struct Redirect {
  std::string_view name;
  void* replacement;
  void** original;
  // Another entry whose original this replacement calls, or null.
  const Redirect* needs = nullptr;
  void** entry = nullptr;  // found in the import table
};

template <class Function>
Redirect redirect(std::string_view name, Function replacement, Function& original,
                  const Redirect* needs = nullptr) {
  return {name, reinterpret_cast<void*>(replacement), reinterpret_cast<void**>(&original), needs};
}

// Finds the program's import entry for each name in redirects.
void find_import_entries(Redirect* redirects, std::size_t count) noexcept {
  auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    if (library->OriginalFirstThunk == 0) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const std::string_view name(reinterpret_cast<const char*>(by_name->Name));
      for (std::size_t k = 0; k < count; ++k)
        if (redirects[k].name == name && redirects[k].entry == nullptr)
          redirects[k].entry = reinterpret_cast<void**>(&entries->u1.Function);
    }
  }
}

// Points the import entries at the wiping versions. The originals are what
// the loader bound the entries to; the wrappers call those directly (a call
// of free in this file would itself go through the changed entry). Done
// once, before anything is typed; the program has no other module of its
// own whose imports would need it. A function the program does not import
// is not called, so there is nothing of it to redirect.
Protection wipe_frees() {
  constexpr std::string_view name = "wiping of freed memory";
  Redirect redirects[6];
  redirects[0] = redirect("free", &wiping_free, c_free);
  redirects[1] = redirect("realloc", &wiping_realloc, c_realloc, &redirects[0]);
  redirects[2] = redirect("HeapFree", &wiping_heap_free, heap_free);
  redirects[3] = redirect("HeapReAlloc", &wiping_heap_realloc, heap_realloc, &redirects[2]);
  redirects[4] = redirect("GlobalFree", &wiping_global_free, global_free);
  redirects[5] = redirect("LocalFree", &wiping_local_free, local_free);
  find_import_entries(redirects, std::size(redirects));
  for (Redirect& r : redirects)
    if (r.entry != nullptr) *r.original = *r.entry;
  Protection result = applied(name);
  for (const Redirect& r : redirects) {
    if (r.entry == nullptr) continue;
    if (r.needs != nullptr && r.needs->entry == nullptr) {
      result = {name, false, 0, std::string(r.name) + " is imported without " + std::string(r.needs->name)};
      continue;
    }
    DWORD protection = 0;
    if (!::VirtualProtect(r.entry, sizeof *r.entry, PAGE_READWRITE, &protection)) {
      const DWORD error = ::GetLastError();
      result = refused(name, "VirtualProtect of " + std::string(r.name) + "'s import entry", error);
      continue;
    }
    *r.entry = r.replacement;
    if (!::VirtualProtect(r.entry, sizeof *r.entry, protection, &protection)) {
      const DWORD error = ::GetLastError();
      result = refused(name, "VirtualProtect restoring " + std::string(r.name) + "'s import entry", error);
    }
  }
  return result;
}

// Neither call can fail: each returns the setting it replaces.
Protection end_crashes_without_dump() {
  ::SetErrorMode(::GetErrorMode() | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(&end_without_report);
  return applied("ending a crash without a crash dump");
}

// Windows looks for a DLL named without a folder beside the program first,
// and so do the imports of every DLL loaded after this: what the system's
// and Qt's own code loads by name later, and what those DLLs import, comes
// from the system folder alone. (The program's own DLLs loaded on first use
// take it whatever the order: forms/errors_windows.cpp.)
Protection load_dlls_from_the_system_folder() {
  if (!::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
    return refused("loading DLLs from the system folder only", "SetDefaultDllDirectories");
  return applied("loading DLLs from the system folder only");
}

GuardReport guard_once() {
  GuardReport report;
  report.protections.push_back(load_dlls_from_the_system_folder());
  report.protections.push_back(restrict_process_access());
  report.protections.push_back(end_crashes_without_dump());
  report.protections.push_back(wipe_frees());
  return report;
}

}  // namespace

GuardReport guard_process() {
  static const GuardReport report = guard_once();
  return report;
}

void report_refusals(const GuardReport& report) noexcept {
  try {
    for (const std::string& line : report.refusals()) {
      std::fprintf(stderr, "%s\n", line.c_str());
      ::OutputDebugStringA((line + "\n").c_str());
    }
  } catch (...) {
    constexpr const char* kLine = "Mutefield: a protection of the typed text is not applied\n";
    std::fputs(kLine, stderr);
    ::OutputDebugStringA(kLine);
  }
}

std::string failed_call(std::string_view call, unsigned long error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string said = length != 0 ? std::string(text, length) : "no text for it";
  if (text != nullptr) ::LocalFree(text);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
  return std::string(call) + " failed with error " + std::to_string(error) + " (" + said + ")";
}

}  // namespace mutefield::guard
