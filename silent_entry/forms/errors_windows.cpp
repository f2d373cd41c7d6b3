#include "errors.h"

#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

// The run-time's helper that every DLL loaded on first use goes through.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry);

namespace mutefield::forms {

namespace {

std::wstring wide(std::string_view utf8) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

std::string utf8(std::wstring_view text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                        nullptr);
  return bytes;
}

// The file name, without its folder, of module (null: the program).
std::string module_file_name(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: a longer path
  }
  const auto slash = path.find_last_of(L"\\/");
  return utf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace

ModulePlace module_place(const void* address) {
  HMODULE module = nullptr;
  if (address != nullptr &&
      ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module)) {
    // A module's handle is the address it is loaded at.
    return {module_file_name(module),
            reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module)};
  }
  return {module_file_name(nullptr), 0};
}

// --- DLLs loaded on first use ------------------------------------------------------

namespace {

struct LocalMemoryFree {
  void operator()(wchar_t* text) const noexcept { ::LocalFree(text); }
};

// The system's text for a Windows error code in the user's language, without
// the full stop and line break it ends with; empty for a code it does not know.
std::string system_message(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalMemoryFree> owned(buffer);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'.' || text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.remove_suffix(1);
  return utf8(text);
}

// "Cannot load dxgi.dll for CreateDXGIFactory2: <the system's text> (error
// 126)", or "<dll> has no function <name>: ..." (an ordinal as #<number>).
std::string delay_load_message(unsigned notification, const DelayLoadInfo& info) {
  const std::string dll = info.szDll != nullptr ? info.szDll : "?";
  const std::string function =
      info.dlp.fImportByName ? std::string(info.dlp.szProcName) : "#" + std::to_string(info.dlp.dwOrdinal);
  std::string message = notification == dliFailLoadLib ? "Cannot load " + dll + " for " + function
                                                       : dll + " has no function " + function;
  const std::string reason = system_message(info.dwLastError);
  if (!reason.empty()) message += ": " + reason;
  return message + " (error " + std::to_string(info.dwLastError) + ")";
}

// The code that called the function being loaded. Null if the helper is not
// on the stack.
#if defined(_WIN64)
// The frame above the helper's is the entry code of the DLL's table
// (dlltool's, with unwind data; the function's own stub jumps there), and the
// one above that is the caller.
const void* delay_load_caller(const DelayLoadInfo&) noexcept {
  void* frames[32];
  const USHORT count = ::RtlCaptureStackBackTrace(0, 32, frames, nullptr);
  const auto helper = reinterpret_cast<DWORD64>(&__delayLoadHelper2);
  for (USHORT k = 0; k + 2 < count; ++k) {
    DWORD64 base = 0;
    const RUNTIME_FUNCTION* function = ::RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(frames[k]), &base, nullptr);
    if (function != nullptr && base + function->BeginAddress == helper) return frames[k + 2];
  }
  return nullptr;
}
#else
// 32-bit code has no unwind data to walk by. dlltool's entry code of the
// DLL's table saves ECX and EDX, pushes the function's import entry and the
// DLL's descriptor and calls the helper; the function's stub was reached by
// a jump from the caller's call. So, upwards from the helper's return
// address: descriptor, entry, EDX, ECX, the caller's return address. The
// slot is found by the two arguments, which the info holds too, and by the
// return address, which must follow a call of the helper.
bool returns_from_helper(ULONG_PTR address) noexcept {
  MEMORY_BASIC_INFORMATION region{};
  const auto call = address - 5;
  if (::VirtualQuery(reinterpret_cast<const void*>(call), &region, sizeof region) == 0 ||
      region.State != MEM_COMMIT || (region.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE)) == 0 ||
      call + 5 > reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize)
    return false;
  const auto* code = reinterpret_cast<const unsigned char*>(call);
  if (code[0] != 0xE8) return false;
  std::int32_t offset = 0;
  std::memcpy(&offset, code + 1, sizeof offset);
  return address + static_cast<ULONG_PTR>(offset) == reinterpret_cast<ULONG_PTR>(&__delayLoadHelper2);
}

const void* delay_load_caller(const DelayLoadInfo& info) noexcept {
  ULONG_PTR low = 0, high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  const auto* here = static_cast<const ULONG_PTR*>(__builtin_frame_address(0));
  const auto* top = reinterpret_cast<const ULONG_PTR*>(high);
  const auto descriptor = reinterpret_cast<ULONG_PTR>(info.pidd);
  const auto entry = reinterpret_cast<ULONG_PTR>(info.ppfn);
  for (const ULONG_PTR* slot = here + 1; slot + 4 < top; ++slot) {
    if (slot[0] == descriptor && slot[1] == entry && returns_from_helper(slot[-1]))
      return reinterpret_cast<const void*>(slot[4]);
  }
  return nullptr;
}
#endif

// MinGW's delay-load helper (as Microsoft's) calls this when a DLL loaded on
// first use cannot be loaded or lacks a function. Without it the helper
// raises an exception, which the process guard's filter turns into a silent
// end. The caller waits for a function it cannot have, so the program ends
// here, after the last-resort report.
FARPROC WINAPI report_delay_load_failure(unsigned notification, PDelayLoadInfo info) {
  if ((notification != dliFailLoadLib && notification != dliFailGetProc) || info == nullptr) return nullptr;
  try {
    report_last_resort(
        std::make_exception_ptr(EDelayLoadError(delay_load_message(notification, *info), delay_load_caller(*info))));
  } catch (...) {
    static const char kFallback[] = "A DLL loaded on first use is missing; no memory to report it\r\n";
    std::fwrite(kFallback, 1, sizeof kFallback - 1, stderr);
  }
  std::_Exit(1);
}

// The helper would load each DLL with LoadLibrary's own search, which tries
// the program's folder first: a DLL of the same name put beside the program
// (a portable zip unpacked into Downloads) would run inside it. So the hook
// loads it from the system folder alone, the DLL's own imports included.
// One that is not there ends the program as a failed load does: handing the
// helper a null module would make it search again, the program's folder first.
FARPROC WINAPI load_from_system_folder(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr) return nullptr;
  if (HMODULE module = ::LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    return reinterpret_cast<FARPROC>(module);
  DelayLoadInfo failed = *info;
  failed.dwLastError = ::GetLastError();
  return report_delay_load_failure(dliFailLoadLib, &failed);
}

}  // namespace

// The run-time's hook, null until set: its helper reads it only when a load
// fails, so setting it before the first such call is enough.
void report_delay_load_failures() noexcept { __pfnDliFailureHook2 = &report_delay_load_failure; }

}  // namespace mutefield::forms

// Defined here, initialised in the image, it replaces the run-time's null
// one (MinGW-w64 keeps each hook in an archive member of its own), so that
// the first delay load, even one made before main, takes the system folder.
extern "C" PfnDliHook __pfnDliNotifyHook2 = &mutefield::forms::load_from_system_folder;

namespace mutefield::forms {

// The system's own box, task-modal: every top-level window of the thread is
// disabled while it shows (after a start-up error there is none left).
void show_last_resort_box(const std::string& text) {
  ::MessageBoxW(nullptr, wide(text).c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace mutefield::forms
