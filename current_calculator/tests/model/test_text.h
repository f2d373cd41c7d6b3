#pragma once
// How the model, differential, golden and fuzz tests write doubles and texts
// into their messages and into golden_rows.txt. One copy, so that a message
// and a row always spell the same value the same way. Header-only and free
// of GMP and of the core: the Windows build of the golden test uses it too.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace test_text {

// The text with control characters, 8-bit bytes and the backslash as \xNN,
// so that any byte string reads plainly and is one tab-free field of a row.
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

// A double's bit pattern as 16 hex digits.
inline std::string hex(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
  return text;
}

// An extended value's fields as sign_exponent:significand.
inline std::string hex(std::uint16_t sign_exponent, std::uint64_t significand) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", sign_exponent, static_cast<unsigned long long>(significand));
  return text;
}

static_assert(sizeof(double) == sizeof(std::uint64_t), "double is 64 bits");

inline double as_double(std::uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A division status by the name of the fault the calculator reports, or
// "ok". The core's numeric::DivisionStatus and the model's
// model::DivisionStatus have the same enumerators, so one template names both.
template <class DivisionStatus>
const char* division_name(DivisionStatus status) {
  switch (status) {
    case DivisionStatus::ok:
      return "ok";
    case DivisionStatus::zero_divide:
      return "EZeroDivide";
    case DivisionStatus::invalid:
      return "EInvalidOp";
    case DivisionStatus::overflow:
      return "EOverflow";
  }
  return "?";
}

}  // namespace test_text
