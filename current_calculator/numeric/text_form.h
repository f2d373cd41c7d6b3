#pragma once
// The form of a text for the conversion to a number, found with integer
// work only: the part both the exact reading and its integer path share.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace numeric::detail {

// '0' to '9'; every other byte, code page 1251's letters too, is no digit.
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Exponent digits are taken only while the exponent read is below this.
inline constexpr int kLargestExponentToExtend = 500;
// Up to 19 digits the mantissa stays below 10^19 < 2^64.
inline constexpr std::int64_t kExactDigits = 19;

// The digits that begin the eight bytes at p, read as one little-endian
// word: how many there are (0 to 8), and their value. Once '0' is taken
// from each byte, a byte below '0' has borrowed into its top bit, and
// adding 0x76 carries one above '9' into it; borrows and carries only run
// towards later bytes, so the first flagged byte is the first that is no
// digit. The digits, moved to the top of the word behind leading zeros, are
// then summed by pairs (the usual SWAR reduction).
[[gnu::always_inline]] inline int read_leading_digits(const char* p, std::uint32_t& value) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  word -= 0x3030303030303030;
  const std::uint64_t flags = ((word + 0x7676767676767676) | word) & 0x8080808080808080;
  const int count = flags == 0 ? 8 : __builtin_ctzll(flags) / 8;
  if (count == 0) return 0;
  word <<= 8 * (8 - count);
  word = (word * 10) + (word >> 8);
  word = (((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  value = static_cast<std::uint32_t>(word);
  return count;
}

// 10^n for the n digits read at once.
inline constexpr std::uint64_t kPowersOfTenToEight[9] = {1,      10,      100,      1000,     10000,
                                                         100000, 1000000, 10000000, 100000000};

// What the form of a text says.
struct Form {
  bool valid = false;
  bool negative = false;
  const char* mantissa_begin = nullptr;  // digits, the separator and digits
  const char* mantissa_end = nullptr;
  std::int64_t digits = 0;           // all digits of the mantissa
  std::int64_t fraction_digits = 0;  // F
  int exponent = 0;                  // X
  std::uint64_t low_digits = 0;      // M, when digits <= 19
};

// Takes a run of digits into `mantissa`, up to eight at a time while eight
// bytes are left to read. The mantissa wraps past 2^64: it is only read
// for mantissas of at most 19 digits, which it holds exactly. Returns where
// the run ends. Inlined, so that the mantissa stays in a register.
[[gnu::always_inline]] inline const char* scan_digits(const char* p, const char* end,
                                                      std::uint64_t& mantissa) noexcept {
  std::uint32_t value = 0;
  // Marked unlikely, so that short texts, the most common, do not pay for
  // setting up the eight-digit reading (measured: about 3 % on them).
  while (__builtin_expect(end - p >= 8, 0)) {
    const int count = read_leading_digits(p, value);
    if (count == 0) return p;
    mantissa = mantissa * kPowersOfTenToEight[count] + value;
    p += count;
    if (count < 8) return p;
  }
  // The digit's value is its test: one subtraction, no sign extension.
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// Spaces, sign, mantissa (at least a digit or the separator), exponent
// (digits taken while it is below 500), spaces, end. Inlined into its
// callers, so that the form can stay in registers.
[[gnu::always_inline]] inline Form scan(std::string_view text, char decimal_separator) noexcept {
  Form form;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) form.negative = *p++ == '-';

  form.mantissa_begin = p;
  std::uint64_t mantissa = 0;
  p = scan_digits(p, end, mantissa);
  form.digits = p - form.mantissa_begin;
  bool has_mantissa = form.digits != 0;
  if (p != end && *p == decimal_separator) {
    has_mantissa = true;
    const char* const fraction = p + 1;
    p = scan_digits(fraction, end, mantissa);
    form.fraction_digits = p - fraction;
    form.digits += form.fraction_digits;
  }
  form.mantissa_end = p;
  form.low_digits = mantissa;
  if (!has_mantissa) return form;

  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    for (; p != end && form.exponent < kLargestExponentToExtend; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) break;
      form.exponent = form.exponent * 10 + static_cast<int>(digit);
    }
    if (exponent_negative) form.exponent = -form.exponent;
  }
  while (p != end && *p == ' ') ++p;
  form.valid = p == end;
  return form;
}

}  // namespace numeric::detail
