#include "numeric/text_to_number.h"

#include <cstdint>
#include <cstring>

#include "numeric/powers_of_ten.h"
#include "numeric/scale_factors.h"
#include "numeric/text_form.h"

namespace numeric {
namespace {

using detail::Form;
using detail::is_digit;
using detail::kExactDigits;
using detail::scan;

// From here on the third scaling step would need 10^5120, beyond any table:
// such a value is taken as zero.
constexpr std::int64_t kZeroBelow = -5120;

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

// The integer path of parse_and_store, step by step, for the texts its one
// product leaves (text_to_number_inline.h): texts of at most 19 digits whose
// k = X − F needs no 10^(512·i) step. M is exact, and each of the (at most
// two) scaling steps multiplies or divides by a table entry and rounds the
// exact result once to 64 bits, to nearest even (IEEE 754; the processor
// manual's 64-bit precision control); the store rounds that to 53 bits. We
// round the same exact results, with integers only. Every value on the way
// lies between 10^−531 and 10^531, far inside the extended range, so no
// step can overflow or go subnormal. The differential tests hold the
// doubles against the exact model, with inputs aimed at this path's edges
// (text_inputs.cpp). It needs a 64-by-64-bit product; where there is none
// (32-bit x86) every text takes the x87 path, which gives the same doubles.
#if defined(__SIZEOF_INT128__)
using detail::Uint128;
using detail::on_integer_path;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
using detail::PowerOfTenBits;

// A magnitude significand × 2^(exponent − 63) with the top bit set, or
// zero with a zero significand.
struct Normal {
  std::uint64_t significand;
  int exponent;
};

// A Normal and what lies below its last bit: `rest` against `half` says
// whether that is below, at or above half a unit in the last place.
struct Unrounded {
  Normal value;
  std::uint64_t rest;
  std::uint64_t half;
};

// To nearest, ties to the even significand; a carry out of the top bit
// moves to the next binade.
[[gnu::always_inline]] inline Normal round_to_64_bits(Unrounded x) noexcept {
  Normal value = x.value;
  if (x.rest > x.half || (x.rest == x.half && (value.significand & 1u) != 0)) {
    if (++value.significand == 0) {
      value.significand = kTopBit;
      ++value.exponent;
    }
  }
  return value;
}

// a × b: the 128-bit product of the significands has 127 or 128
// significant bits, of which the top 64 are kept.
[[gnu::always_inline]] inline Unrounded multiply(Normal a, const PowerOfTenBits& b) noexcept {
  const Uint128 product = Uint128{a.significand} * b.significand;
  auto high = static_cast<std::uint64_t>(product >> 64);
  auto low = static_cast<std::uint64_t>(product);
  int exponent = a.exponent + b.exponent + 1;
  if ((high & kTopBit) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
  return {{high, exponent}, low, kTopBit};
}

// a / b: the 64-bit quotient of a·2^64 or a·2^63 by b's significand,
// whichever has its top bit set, and its remainder r; r against b − r
// tells the rounding. The quotient comes from b's reciprocal with one
// product and at most two corrections (Möller and Granlund, algorithm 4).
[[gnu::always_inline]] inline Unrounded divide(Normal a, const PowerOfTenBits& b) noexcept {
  const std::uint64_t d = b.significand;
  const bool below = a.significand < d;
  const std::uint64_t u1 = below ? a.significand : a.significand >> 1;  // below d, as needed
  const std::uint64_t u0 = below ? 0 : a.significand << 63;
  const Uint128 estimate = Uint128{b.reciprocal} * u1 + ((Uint128{u1} << 64) | u0);
  std::uint64_t quotient = static_cast<std::uint64_t>(estimate >> 64) + 1;
  std::uint64_t remainder = u0 - quotient * d;
  if (remainder > static_cast<std::uint64_t>(estimate)) {
    --quotient;
    remainder += d;
  }
  if (remainder >= d) {
    ++quotient;
    remainder -= d;
  }
  return {{quotient, a.exponent - b.exponent - (below ? 1 : 0)}, remainder, d - remainder};
}

[[gnu::always_inline]] inline Normal scale_step(Normal x, const PowerOfTenBits& power, bool up) noexcept {
  return round_to_64_bits(up ? multiply(x, power) : divide(x, power));
}

// The magnitude of a form on the integer path: M × 10^k, step by step as
// scale_by_power_of_ten does it. Zero has a zero significand.
[[gnu::always_inline]] inline Normal scale_exactly(const Form& form, std::int64_t k) noexcept {
  const std::uint64_t mantissa = form.low_digits;
  if (mantissa == 0) return {0, 0};
  const int shift = __builtin_clzll(mantissa);
  Normal value{mantissa << shift, 63 - shift};
  const auto magnitude = static_cast<unsigned>(k < 0 ? -k : k);
  // Scaling by 10^0 is exact and leaves the value as it is.
  if (magnitude % 32 != 0) value = scale_step(value, kPowersOfTenUnitsBits[magnitude % 32], k > 0);
  if (magnitude >= 32) value = scale_step(value, kPowersOfTenThirtyTwosBits[magnitude / 32], k > 0);
  return value;
}

ExtendedBits extended_bits(Normal x, bool negative) noexcept {
  const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
  if (x.significand == 0) return {0, sign};
  return {x.significand, static_cast<std::uint16_t>(sign | (x.exponent + kExtendedBias))};
}

// Subnormal doubles and values beyond the double range are left to the x87
// store, which also reports the overflow.
[[gnu::noinline, gnu::cold]] StoredParseResult store_with_x87(Normal x, bool negative) noexcept {
  const StoreResult stored = store_double(from_bits(extended_bits(x, negative)));
  return {stored.value, stored.overflow ? ParseStatus::overflow : ParseStatus::ok};
}

// The store to double of a value of the integer path: its top 53 bits, to
// nearest even, as the x87 store rounds, while the double is normal before
// and after the rounding.
[[gnu::always_inline]] inline StoredParseResult store_exactly(Normal x, bool negative) noexcept {
  constexpr int kDroppedBits = 64 - 53;
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << kDroppedBits) - 1;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDroppedBits - 1);
  std::uint64_t bits = negative ? std::uint64_t{1} << 63 : 0;
  if (x.significand != 0) {
    int exponent = x.exponent + kDoubleBias;
    // The top binade goes to the x87 too: rounding up could carry it
    // beyond the range.
    if (exponent < 1 || exponent > 2045) return store_with_x87(x, negative);
    std::uint64_t significand = x.significand >> kDroppedBits;
    const std::uint64_t rest = x.significand & kDropped;
    if (rest > kHalf || (rest == kHalf && (significand & 1u) != 0)) {
      if (++significand == std::uint64_t{1} << 53) {
        significand >>= 1;
        ++exponent;
      }
    }
    // The integer bit is implicit in a double: adding it carries into the
    // exponent field, so the exponent goes in one less.
    bits |= (static_cast<std::uint64_t>(exponent - 1) << 52) + significand;
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return {value, ParseStatus::ok};
}
#endif

}  // namespace

// The texts one product leaves: step by step with integers where the
// integer path takes them, else read and stored with the x87. Out of line,
// so that the inline path needs few registers; it reads the text again.
StoredParseResult detail::parse_and_store_stepwise(std::string_view text, char decimal_separator) noexcept {
#if defined(__SIZEOF_INT128__)
  const Form form = scan(text, decimal_separator);
  const std::int64_t k = form.exponent - form.fraction_digits;
  if (on_integer_path(form, k)) return store_exactly(scale_exactly(form, k), form.negative);
#endif
  const ParseResult parsed = parse_extended(text, decimal_separator);
  if (parsed.status != ParseStatus::ok) return {0.0, ParseStatus::invalid};
  const StoreResult stored = store_double(parsed.value);
  return {stored.value, stored.overflow ? ParseStatus::overflow : ParseStatus::ok};
}

// Each step as the rules make it, with the x87. (The calculation reads its
// fields with parse_and_store, whose integer path gives the same doubles.)
ParseResult parse_extended(std::string_view text, char decimal_separator) noexcept {
  const Form form = scan(text, decimal_separator);
  if (!form.valid) return {0.0L, ParseStatus::invalid};
  ScopedExtendedArithmetic settings;
  Extended value = 0.0L;
  if (form.digits <= kExactDigits) {
    // Converting 2^63 and above takes an addition, which rounds.
    std::uint64_t mantissa = form.low_digits;
    hold_under_settings(mantissa);
    value = static_cast<Extended>(mantissa);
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
  hold_under_settings(value);
  return {form.negative ? -value : value, ParseStatus::ok};
}

bool detail::integer_path_value(std::string_view text, char decimal_separator, ExtendedBits& value) noexcept {
#if defined(__SIZEOF_INT128__)
  const Form form = scan(text, decimal_separator);
  const std::int64_t k = form.exponent - form.fraction_digits;
  if (!on_integer_path(form, k)) return false;
  value = extended_bits(scale_exactly(form, k), form.negative);
  return true;
#else
  (void)text;
  (void)decimal_separator;
  (void)value;
  return false;
#endif
}

}  // namespace numeric
