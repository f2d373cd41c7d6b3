#include "forms/layout.h"

#include "forms/errors.h"

namespace voltamp::forms {

Layout load_layout(HMODULE module, const std::string& class_name) {
  HRSRC info = ::FindResourceA(module, class_name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (info == nullptr) raise(EResNotFound(class_name));
  HGLOBAL loaded = ::LoadResource(module, info);
  if (loaded == nullptr) raise_last_error("LoadResource");
  const void* data = ::LockResource(loaded);
  const DWORD size = ::SizeofResource(module, info);
  if (data == nullptr || size == 0) raise(EResNotFound(class_name));
  return parse_layout(std::string_view(static_cast<const char*>(data), size));
}

std::string thread_ansi_of(std::string_view text_utf8) {
  if (text_utf8.empty()) return {};
  const int utf8_length = static_cast<int>(text_utf8.size());
  const int wide_length = ::MultiByteToWideChar(CP_UTF8, 0, text_utf8.data(), utf8_length, nullptr, 0);
  if (wide_length <= 0) raise_last_error("MultiByteToWideChar");
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text_utf8.data(), utf8_length, wide.data(), wide_length);
  const int length = ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) raise_last_error("WideCharToMultiByte");
  std::string ansi(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), wide_length, ansi.data(), length, nullptr, nullptr);
  return ansi;
}

}  // namespace voltamp::forms
