#pragma once
// The rows of golden_rows.txt: one conversion per line, tab-separated,
// bytes outside printable ASCII (tabs included) written as \xNN:
//
//   parse   <separator> <text>       <sign_exponent:significand | rejected>
//   divide  <dividend>  <divisor>    <ok quotient | EZeroDivide | EInvalidOp | EOverflow>
//   format  <separator> <double>     <text>
//   click   <separator> <voltage> <resistance> <result line | error kind>
//
// Doubles as 16 hex digits of their bit pattern. The file is computed on
// Linux by the exact model (golden_writer) and replayed against the core in
// every build, the Windows build under Wine included, with no GMP needed.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

inline std::string escape(std::string_view text) {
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

// Throws std::invalid_argument for a broken escape.
inline std::string unescape(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      result += text[i];
      continue;
    }
    if (i + 4 > text.size() || text[i + 1] != 'x') throw std::invalid_argument("broken escape");
    result += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
    i += 3;
  }
  return result;
}

inline std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> result;
  for (;;) {
    const std::size_t tab = line.find('\t');
    result.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return result;
    line.remove_prefix(tab + 1);
  }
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

// The rows file: beside the test program (copied there at configure time,
// which is where CTest runs it), else at GOLDEN_ROWS_SOURCE_PATH when the
// build defines it, for a program started from elsewhere.
inline std::ifstream open_rows() {
  std::ifstream file("golden_rows.txt", std::ios::binary);
#ifdef GOLDEN_ROWS_SOURCE_PATH
  if (!file) file.open(GOLDEN_ROWS_SOURCE_PATH, std::ios::binary);
#endif
  return file;
}

inline std::uint64_t bits_from_hex(std::string_view text) {
  return std::stoull(std::string(text), nullptr, 16);
}

}  // namespace golden
