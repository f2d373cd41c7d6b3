#include "process_guard.h"

#include <windows.h>
#include <aclapi.h>

#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace forms {

namespace {

// --- the process's access list -------------------------------------------------

// What any process but the system may do with this one: wait for it, ask its
// name and exit code, read this list, end it.
constexpr DWORD kOthersMay = SYNCHRONIZE | READ_CONTROL | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;

struct SidBuffer {
  alignas(SID) BYTE bytes[SECURITY_MAX_SID_SIZE];
  PSID sid() noexcept { return bytes; }
};

bool well_known_sid(WELL_KNOWN_SID_TYPE type, SidBuffer& buffer) noexcept {
  DWORD size = sizeof buffer.bytes;
  return ::CreateWellKnownSid(type, nullptr, buffer.sid(), &size) != FALSE;
}

// The user the process runs as, from its token.
bool process_user(SidBuffer& buffer) noexcept {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  alignas(TOKEN_USER) BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  const bool found = ::GetTokenInformation(token, TokenUser, bytes, sizeof bytes, &size) &&
                     ::CopySid(sizeof buffer.bytes, buffer.sid(), reinterpret_cast<TOKEN_USER*>(bytes)->User.Sid);
  ::CloseHandle(token);
  return found;
}

// Only allowing entries: a denying one for Everyone would shut out the
// system too, which is in Everyone. The Owner Rights identity replaces the
// rights an owner has implicitly (reading and changing the list) by the ones
// granted here; the user's own entry grants the same where the system does
// not know that identity (Wine).
void restrict_process_access() noexcept {
  SidBuffer system, owner_rights, user;
  if (!well_known_sid(WinLocalSystemSid, system) || !well_known_sid(WinCreatorOwnerRightsSid, owner_rights) ||
      !process_user(user))
    return;
  const auto acl_size = static_cast<DWORD>(sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                                           ::GetLengthSid(system.sid()) + ::GetLengthSid(owner_rights.sid()) +
                                           ::GetLengthSid(user.sid()));
  alignas(DWORD) BYTE acl_bytes[sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)];
  auto* acl = reinterpret_cast<PACL>(acl_bytes);
  if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, PROCESS_ALL_ACCESS, system.sid()) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, kOthersMay, owner_rights.sid()) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, kOthersMay, user.sid()))
    return;
  // Protected: nothing is inherited into it from the token's defaults.
  ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT,
                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                    nullptr);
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
// own whose imports would need it.
void wipe_frees() noexcept {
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
  for (const Redirect& r : redirects) {
    if (r.entry == nullptr || (r.needs != nullptr && r.needs->entry == nullptr)) continue;
    DWORD protection = 0;
    if (!::VirtualProtect(r.entry, sizeof *r.entry, PAGE_READWRITE, &protection)) continue;
    *r.entry = r.replacement;
    ::VirtualProtect(r.entry, sizeof *r.entry, protection, &protection);
  }
}

}  // namespace

void guard_process() noexcept {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  restrict_process_access();
  ::SetErrorMode(::GetErrorMode() | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(&end_without_report);
  wipe_frees();
}

}  // namespace forms
