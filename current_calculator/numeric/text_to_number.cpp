#include "numeric/text_to_number.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "numeric/powers_of_ten.h"

namespace numeric {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr int kLargestExponentToExtend = 500;
// From here on the third scaling step would need 10^5120, beyond any table:
// such a value is taken as zero.
constexpr std::int64_t kZeroBelow = -5120;

// The mantissa integer M is built digit by digit, "times ten, plus the
// digit", each operation rounded as the extended format rounds. Up to 19
// digits M stays below 10^19 < 2^64, so every step is exact and a 64-bit
// integer gives the same bits; texts with more digits are read again with
// the rounding steps.
class IntegerMantissa {
 public:
  static constexpr bool kTakesBlocks = true;
  // Eight digits at once, when they all fit.
  bool take_eight(std::uint32_t eight_digits) noexcept {
    if ((count_ += 8) > 19) return false;
    value_ = value_ * 100000000 + eight_digits;
    return true;
  }
  // False when the digit would be the 20th: read the text again in extended.
  bool take(char digit) noexcept {
    if (++count_ > 19) return false;
    value_ = value_ * 10 + static_cast<unsigned>(digit - '0');
    return true;
  }
  Extended value() const noexcept { return static_cast<Extended>(value_); }

 private:
  std::uint64_t value_ = 0;
  int count_ = 0;
};

class ExtendedMantissa {
 public:
  static constexpr bool kTakesBlocks = false;
  bool take_eight(std::uint32_t) noexcept { return false; }
  // False once M is beyond the extended range: the text is rejected,
  // whatever follows.
  bool take(char digit) noexcept {
    value_ = value_ * 10.0L;
    value_ = value_ + static_cast<Extended>(digit - '0');
    return !std::isinf(value_);
  }
  Extended value() const noexcept { return value_; }

 private:
  Extended value_ = 0.0L;
};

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

// Takes the digits at p into the mantissa; returns where they end, or
// nothing when the mantissa gave up.
template <typename Mantissa>
const char* take_digits(Mantissa& mantissa, const char* p, const char* end, std::int64_t& taken,
                        bool& gave_up) noexcept {
  if constexpr (Mantissa::kTakesBlocks) {
    std::uint32_t eight = 0;
    while (end - p >= 8 && read_eight_digits(p, eight)) {
      if (!mantissa.take_eight(eight)) {
        gave_up = true;
        return p;
      }
      p += 8;
      taken += 8;
    }
  }
  for (; p != end && is_digit(*p); ++p) {
    if (!mantissa.take(*p)) {
      gave_up = true;
      return p;
    }
    ++taken;
  }
  return p;
}

enum class Outcome { ok, invalid, too_many_digits };

struct Reading {
  Extended value;
  Outcome outcome;
};

template <typename Mantissa>
Reading read(std::string_view text, char decimal_separator) noexcept {
  constexpr Outcome kGaveUp =
      std::is_same_v<Mantissa, IntegerMantissa> ? Outcome::too_many_digits : Outcome::invalid;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  Mantissa mantissa;
  bool gave_up = false;
  std::int64_t integer_digits = 0;
  p = take_digits(mantissa, p, end, integer_digits, gave_up);
  if (gave_up) return {0.0L, kGaveUp};
  bool has_mantissa = integer_digits != 0;
  std::int64_t fraction_digits = 0;
  if (p != end && *p == decimal_separator) {
    has_mantissa = true;
    p = take_digits(mantissa, p + 1, end, fraction_digits, gave_up);
    if (gave_up) return {0.0L, kGaveUp};
  }
  if (!has_mantissa) return {0.0L, Outcome::invalid};

  int exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    for (; p != end && is_digit(*p) && exponent < kLargestExponentToExtend; ++p)
      exponent = exponent * 10 + (*p - '0');
    if (exponent_negative) exponent = -exponent;
  }

  while (p != end && *p == ' ') ++p;
  if (p != end) return {0.0L, Outcome::invalid};

  const std::int64_t k = exponent - fraction_digits;
  Extended value = 0.0L;
  if (k > kZeroBelow) {
    value = mantissa.value();
    // Multiplying by 10^0 is exact; texts with no fraction and no exponent
    // skip it. Only multiplying can leave the range.
    if (k != 0) value = scale_by_power_of_ten(value, static_cast<int>(k));
    if (k > 0 && (bits_of(value).sign_exponent & 0x7FFF) == 0x7FFF) return {0.0L, Outcome::invalid};
  }
  return {negative ? -value : value, Outcome::ok};
}

}  // namespace

ParseResult parse_extended(std::string_view text, char decimal_separator) noexcept {
  ScopedExtendedArithmetic settings;
  Reading reading = read<IntegerMantissa>(text, decimal_separator);
  if (reading.outcome == Outcome::too_many_digits)
    reading = read<ExtendedMantissa>(text, decimal_separator);
  return {reading.value,
          reading.outcome == Outcome::ok ? ParseStatus::ok : ParseStatus::invalid};
}

}  // namespace numeric
