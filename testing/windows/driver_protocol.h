#pragma once
// The Windows side of the end-to-end tests' line protocol, for every driver
// and reader of both programs: commands come in as one line each, with texts
// in hex so that any bytes pass (driver_loop.h reads them); answers go out
// as one line of JSON, texts in UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>

namespace driver_protocol {

inline std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// bytes in the code page code_page as UTF-16.
inline std::wstring wide(const std::string& bytes, UINT code_page = CP_UTF8) {
  if (bytes.empty()) return {};
  const int length = ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
  return text;
}

inline std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// text (UTF-8) as a JSON string.
inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string quoted(const std::wstring& text) { return quoted(utf8(text)); }

}  // namespace driver_protocol
