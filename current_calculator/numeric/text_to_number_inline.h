#pragma once
// parse_and_store, inline in its callers: texts of at most 19 digits with
// |k| ≤ 511 take one product and one rounding here; the rest, and the few
// whose rounding that product cannot decide, are left to
// parse_and_store_stepwise. Part of text_to_number.h, which includes it at
// its end: include that, not this.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "numeric/scale_factors.h"
#include "numeric/text_form.h"

namespace numeric {
namespace detail {

#if defined(__SIZEOF_INT128__)
// The integer path: a valid form of at most 19 digits with |k| ≤ 511,
// where both scaling steps have a table entry of 64 bits.
constexpr bool on_integer_path(const Form& form, std::int64_t k) noexcept {
  return form.valid && form.digits <= kExactDigits && k >= -kScaleFactorLargestK && k <= kScaleFactorLargestK;
}

// A magnitude bits × 2^(exponent − 63), with the top bit of `bits` set.
struct ProductBits {
  std::uint64_t bits;
  int exponent;
};

// M × 10^k as M times the table's factor for k: the top 64 bits of the
// 128-bit product, cut. The table holds the factor's top 64 bits only: the
// rest of it would add less than 2 units of those 64 bits, which
// store_in_one_product allows for. Needs M ≠ 0 and |k| ≤ 511.
[[gnu::always_inline]] inline ProductBits one_product(std::uint64_t mantissa, int k) noexcept {
  const int shift = __builtin_clzll(mantissa);
  const std::uint64_t normalized = mantissa << shift;
  const Uint128 top = Uint128{normalized} * kScaleFactorsBits[static_cast<std::size_t>(k + kScaleFactorLargestK)];
  // The top bit is bit 127 or 126 about equally often: a shift rather than a
  // branch the processor would mispredict.
  const auto high = static_cast<std::uint64_t>(top >> 64);
  const std::uint64_t below = (high >> 63) ^ 1u;
  return {(high << below) | ((static_cast<std::uint64_t>(top) >> 63) & below),
          63 - shift + power_of_two_exponent(k) + 1 - static_cast<int>(below)};
}

// The stored double of M × 10^k (negated if `negative`) from one_product,
// rounded once to 53 bits. In units of the last of its 64 bits, M times
// the exact factor (the entries' product, or its reciprocal) lies from 0 to
// 3 above those bits (the factor's cut, and the product's), and the scaling
// steps' own roundings give a value just over 2 from it at most (each
// is off by at most 2^−64 times what it rounds). The steps' value lies on
// the same grid of whole units, so it is 2 below to 5 above the 64 bits.
// Where those lie more than 5 below or 2 above halfway between two doubles,
// the steps' value therefore rounds to the same double. Closer to halfway,
// and where the double would not be normal well inside its range, this
// returns false and leaves `value` as it was: the steps are then taken one
// by one. Needs M ≠ 0 and |k| ≤ 511.
[[gnu::always_inline]] inline bool store_in_one_product(std::uint64_t mantissa, int k, bool negative,
                                                        double& value) noexcept {
  const ProductBits product = one_product(mantissa, k);
  // Halfway is 0x400 in the 11 bits below a double's last: 0x3FB to 0x402
  // are undecided.
  if (((product.bits + 5) & 0x7FF) - 0x400 < 8) return false;
  // One binade of room on each side, as the steps' result may lie in the
  // next: more than the proof needs, and simpler to state.
  const int biased = product.exponent + 1023;
  if (biased < 2 || biased > 2044) return false;
  const std::uint64_t significand = (product.bits >> 11) + ((product.bits >> 10) & 1u);
  // The integer bit is implicit in a double: adding it carries into the
  // exponent field (as does a rounding up to 2^53), so the exponent goes in
  // one less.
  const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                             ((static_cast<std::uint64_t>(biased - 1) << 52) + significand);
  std::memcpy(&value, &bits, sizeof bits);
  return true;
}
#endif

}  // namespace detail

[[gnu::always_inline]] inline StoredParseResult parse_and_store(std::string_view text,
                                                                  char decimal_separator) noexcept {
#if defined(__SIZEOF_INT128__)
  const detail::Form form = detail::scan(text, decimal_separator);
  const std::int64_t k = form.exponent - form.fraction_digits;
  if (detail::on_integer_path(form, k)) {
    StoredParseResult stored{form.negative ? -0.0 : 0.0, ParseStatus::ok};
    if (form.low_digits == 0 ||
        detail::store_in_one_product(form.low_digits, static_cast<int>(k), form.negative, stored.value))
      return stored;
  }
#endif
  return detail::parse_and_store_stepwise(text, decimal_separator);
}

}  // namespace numeric
