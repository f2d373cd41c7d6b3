#include "numeric/scale_factors.h"

#if defined(__SIZEOF_INT128__)
#include "numeric/powers_of_ten.h"

namespace numeric::detail {
namespace {

// floor(2^255 / d) for a d with its top bit set that is not 2^127: the
// quotient then has its top bit set too. Shift and subtract, so that the
// compiler can run it.
constexpr Uint128 reciprocal(Uint128 d) {
  const Uint128 top_bit = Uint128{1} << 127;
  if (d <= top_bit) throw "reciprocal needs a divisor above 2^127";
  Uint128 remainder = top_bit;  // the high half of 2^255, below d
  Uint128 quotient = 0;
  for (int i = 0; i < 128; ++i) {  // each low-half bit is a zero
    const bool carry = (remainder >> 127) != 0;
    remainder <<= 1;
    quotient <<= 1;
    if (carry || remainder >= d) {
      remainder -= d;
      quotient |= 1u;
    }
  }
  return quotient;
}

constexpr std::array<std::uint64_t, 2 * kScaleFactorLargestK + 1> scale_factors() {
  std::array<std::uint64_t, 2 * kScaleFactorLargestK + 1> table{};
  for (int k = -kScaleFactorLargestK; k <= kScaleFactorLargestK; ++k) {
    const int magnitude = k < 0 ? -k : k;
    // Index 0 of both tables is 1: a k without one of the steps.
    const PowerOfTenBits unit = kPowersOfTenUnitsBits[magnitude % 32];
    const PowerOfTenBits thirty_two = kPowersOfTenThirtyTwosBits[magnitude / 32];
    Uint128 product = Uint128{unit.significand} * thirty_two.significand;
    int exponent = unit.exponent + thirty_two.exponent + 1;
    if ((product >> 127) == 0) {
      product <<= 1;
      --exponent;
    }
    if (k < 0) {
      product = reciprocal(product);
      exponent = -1 - exponent;
    }
    if (exponent != power_of_two_exponent(k)) throw "power_of_two_exponent is wrong for this k";
    table[static_cast<std::size_t>(k + kScaleFactorLargestK)] = static_cast<std::uint64_t>(product >> 64);
  }
  return table;
}

}  // namespace

constexpr std::array<std::uint64_t, 2 * kScaleFactorLargestK + 1> kScaleFactorsBits = scale_factors();

}  // namespace numeric::detail
#endif
