#include "numeric/text_to_number.h"

#include <cstdint>
#include <cstring>

#include "numeric/powers_of_ten.h"

namespace numeric {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr int kLargestExponentToExtend = 500;
// From here on the third scaling step would need 10^5120, beyond any table:
// such a value is taken as zero.
constexpr std::int64_t kZeroBelow = -5120;
// Up to 19 digits the mantissa stays below 10^19 < 2^64.
constexpr std::int64_t kExactDigits = 19;

// Eight ASCII digits read as one little-endian word: tells whether all are
// digits, and their value (the usual SWAR reduction by pairs).
bool read_eight_digits(const char* p, std::uint32_t& value) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if ((((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080) != 0)
    return false;
  word -= 0x3030303030303030;
  word = (word * 10) + (word >> 8);
  word = (((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  value = static_cast<std::uint32_t>(word);
  return true;
}

// What the form of a text says, found with integer work only.
struct Form {
  bool valid = false;
  bool negative = false;
  const char* mantissa_begin = nullptr;  // digits, the separator and digits
  const char* mantissa_end = nullptr;
  std::int64_t digits = 0;           // all digits of the mantissa
  std::int64_t fraction_digits = 0;  // F
  int exponent = 0;                  // X
  std::uint64_t low_digits = 0;      // M, while digits <= 19
};

// Takes a run of digits: counts them into `digits` and, while they are the
// first 19, adds them to `mantissa`; eight at a time where it can. Returns
// where the run ends. Inlined, so that both stay in registers.
[[gnu::always_inline]] inline const char* scan_digits(const char* p, const char* end,
                                                      std::uint64_t& mantissa,
                                                      std::int64_t& digits) noexcept {
  std::uint32_t eight = 0;
  while (digits <= kExactDigits - 8 && end - p >= 8 && read_eight_digits(p, eight)) {
    mantissa = mantissa * 100000000 + eight;
    p += 8;
    digits += 8;
  }
  for (; p != end && is_digit(*p); ++p) {
    if (digits < kExactDigits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    ++digits;
  }
  return p;
}

// Spaces, sign, mantissa (at least a digit or the separator), exponent
// (digits taken while it is below 500), spaces, end.
Form scan(std::string_view text, char decimal_separator) noexcept {
  Form form;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) form.negative = *p++ == '-';

  form.mantissa_begin = p;
  std::uint64_t mantissa = 0;
  std::int64_t digits = 0;
  p = scan_digits(p, end, mantissa, digits);
  bool has_mantissa = digits != 0;
  if (p != end && *p == decimal_separator) {
    has_mantissa = true;
    const std::int64_t integer_digits = digits;
    p = scan_digits(p + 1, end, mantissa, digits);
    form.fraction_digits = digits - integer_digits;
  }
  form.mantissa_end = p;
  form.digits = digits;
  form.low_digits = mantissa;
  if (!has_mantissa) return form;

  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    for (; p != end && is_digit(*p) && form.exponent < kLargestExponentToExtend; ++p)
      form.exponent = form.exponent * 10 + (*p - '0');
    if (exponent_negative) form.exponent = -form.exponent;
  }
  while (p != end && *p == ' ') ++p;
  form.valid = p == end;
  return form;
}

// M from its digits, "times ten, plus the digit", each operation rounded as
// the extended format rounds; for texts of more than 19 digits, where the
// steps stop being exact. False once M is beyond the extended range.
bool build_mantissa(const Form& form, char decimal_separator, Extended& mantissa) noexcept {
  Extended value = 0.0L;
  for (const char* p = form.mantissa_begin; p != form.mantissa_end; ++p) {
    if (*p == decimal_separator && !is_digit(*p)) continue;
    value = value * 10.0L;
    value = value + static_cast<Extended>(*p - '0');
    // Past the range it stays infinite; no need to read further.
    if ((bits_of(value).sign_exponent & 0x7FFF) == 0x7FFF) return false;
  }
  mantissa = value;
  return true;
}

}  // namespace

ParseResult parse_extended(std::string_view text, char decimal_separator) noexcept {
  const Form form = scan(text, decimal_separator);
  if (!form.valid) return {0.0L, ParseStatus::invalid};

  ScopedExtendedArithmetic settings;
  Extended value = 0.0L;
  if (form.digits <= kExactDigits) {
    value = static_cast<Extended>(form.low_digits);
  } else if (!build_mantissa(form, decimal_separator, value)) {
    return {0.0L, ParseStatus::invalid};
  }
  const std::int64_t k = form.exponent - form.fraction_digits;
  if (k <= kZeroBelow) {
    value = 0.0L;
  } else if (k != 0) {
    // Multiplying by 10^0 is exact, so texts without fraction and exponent
    // skip it. Only multiplying can leave the range.
    value = scale_by_power_of_ten(value, static_cast<int>(k));
    if (k > 0 && (bits_of(value).sign_exponent & 0x7FFF) == 0x7FFF)
      return {0.0L, ParseStatus::invalid};
  }
  return {form.negative ? -value : value, ParseStatus::ok};
}

}  // namespace numeric
