#include "errors.h"

#include <windows.h>

#include <string>

namespace forms {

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

// The system's own box, task-modal: every top-level window of the thread is
// disabled while it shows, although the program has none left by now.
void show_last_resort_box(const std::string& text) {
  ::MessageBoxW(nullptr, wide(text).c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace forms
