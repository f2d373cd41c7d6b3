#pragma once
// What the fuzz targets share: how an input chooses the decimal separator,
// and how a disagreement stops the run with both sides shown. The sides are
// written with test_text.h, so that they read as in the differential tests.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

[[noreturn]] inline void fail(const std::string& message) {
  std::fprintf(stderr, "disagreement: %s\n", message.c_str());
  std::abort();
}

}  // namespace fuzz
