#pragma once
// What the fuzz targets share: how an input chooses the decimal separator,
// and how a disagreement stops the run with both sides shown.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// The separator is the input's first byte, unless that byte already has a
// meaning in a number (digit, sign, space, exponent letter): then the comma
// or the full stop. Locales give one 8-bit character; any other byte is fair.
inline char separator_from(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  const bool taken = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == 'e' || c == 'E';
  if (taken) return (byte & 1) ? '.' : ',';
  return c;
}

// The text with control characters and 8-bit bytes as \xNN.
inline std::string escaped(std::string_view text) {
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      result += buffer;
    } else {
      result += c;
    }
  }
  return result;
}

[[noreturn]] inline void fail(const std::string& message) {
  std::fprintf(stderr, "disagreement: %s\n", message.c_str());
  std::abort();
}

inline std::string hex(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
  return text;
}

inline std::string hex(std::uint16_t sign_exponent, std::uint64_t significand) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", sign_exponent, static_cast<unsigned long long>(significand));
  return text;
}

}  // namespace fuzz
