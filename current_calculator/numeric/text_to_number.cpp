#include "numeric/text_to_number.h"

#include <cmath>
#include <cstdint>

#include "numeric/powers_of_ten.h"

namespace numeric {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Below this the next digit cannot carry the integer past 2^64 − 1.
constexpr std::uint64_t kExactLimit = UINT64_MAX / 10;
constexpr int kLargestExponentToExtend = 500;
// From here on the third scaling step would need 10^5120, beyond any table:
// such a value is taken as zero.
constexpr std::int64_t kZeroBelow = -5120;

// Builds the mantissa integer M digit by digit, "times ten, plus the digit",
// rounding each operation as the extended format does. While M stays below
// 2^64 every step is exact, so a 64-bit integer gives the same bits faster;
// past that the remaining digits go through extended arithmetic.
class MantissaBuilder {
 public:
  void take(char digit) noexcept {
    const unsigned d = static_cast<unsigned>(digit - '0');
    if (!extended_) {
      if (exact_ < kExactLimit || (exact_ == kExactLimit && d <= UINT64_MAX % 10)) {
        exact_ = exact_ * 10 + d;
        return;
      }
      extended_ = true;
      value_ = static_cast<Extended>(exact_);
    }
    value_ = value_ * 10.0L;
    value_ = value_ + static_cast<Extended>(d);
  }
  bool overflowed() const noexcept { return extended_ && std::isinf(value_); }
  Extended value() const noexcept { return extended_ ? value_ : static_cast<Extended>(exact_); }

 private:
  std::uint64_t exact_ = 0;
  Extended value_ = 0.0L;
  bool extended_ = false;
};

}  // namespace

ParseResult parse_extended(std::string_view text, char decimal_separator) noexcept {
  constexpr ParseResult kInvalid{0.0L, ParseStatus::invalid};
  ScopedExtendedArithmetic settings;

  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  MantissaBuilder mantissa;
  bool has_mantissa = false;
  for (; p != end && is_digit(*p); ++p) {
    mantissa.take(*p);
    has_mantissa = true;
    // Past the extended range the text is rejected whatever follows.
    if (mantissa.overflowed()) return kInvalid;
  }
  std::int64_t fraction_digits = 0;
  if (p != end && *p == decimal_separator) {
    has_mantissa = true;
    for (++p; p != end && is_digit(*p); ++p) {
      mantissa.take(*p);
      ++fraction_digits;
      if (mantissa.overflowed()) return kInvalid;
    }
  }
  if (!has_mantissa) return kInvalid;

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
  if (p != end) return kInvalid;

  const std::int64_t k = exponent - fraction_digits;
  Extended value = 0.0L;
  if (k > kZeroBelow) {
    value = scale_by_power_of_ten(mantissa.value(), static_cast<int>(k));
    if (std::isinf(value)) return kInvalid;
  }
  return {negative ? -value : value, ParseStatus::ok};
}

}  // namespace numeric
