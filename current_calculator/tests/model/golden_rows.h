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
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_text.h"

namespace golden {

// The inverse of test_text::escaped, which writes the fields.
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

// The answer of a parse row: the extended value read, then the double it
// stores as, or EOverflow.
inline std::string parse_answer(std::uint16_t sign_exponent, std::uint64_t significand, bool overflow,
                                std::uint64_t stored_bits) {
  return test_text::hex(sign_exponent, significand) + " " +
         (overflow ? std::string("EOverflow") : test_text::hex(stored_bits));
}

// The answer of a divide row, for the core's status and the model's alike.
template <class DivisionStatus>
std::string divide_answer(DivisionStatus status, std::uint64_t quotient_bits) {
  if (status == DivisionStatus::ok) return "ok " + test_text::hex(quotient_bits);
  return test_text::division_name(status);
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
