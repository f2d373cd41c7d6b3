// Dividends and divisors for the division: quotients aimed at the subnormal
// range, the overflow edge and the ties of the store to double.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include <gmpxx.h>

#include "extended_model.h"
#include "generator_support.h"
#include "input_generators.h"
#include "test_text.h"

namespace inputs {
using namespace detail;
namespace {

std::uint64_t normal_double(Random& random, int biased) {
  return (random.bits() & ((std::uint64_t{1} << 52) - 1)) | (static_cast<std::uint64_t>(biased) << 52);
}

// Is the extended quotient at or next to a tie of the store to double?
bool near_store_tie(long double q) {
  const auto [significand, sign_exponent] = extended_bits_of(q);
  const int e = (sign_exponent & 0x7FFF) - 16383;
  const int kept = e >= -1022 ? 53 : e + 1075;
  if (kept < 1 || kept > 53 || e > 1023) return false;
  const int cut = 64 - kept;
  const std::uint64_t low = significand & ((std::uint64_t{1} << cut) - 1);
  const std::uint64_t half = std::uint64_t{1} << (cut - 1);
  return low + 1 >= half && low <= half + 1;
}

std::pair<std::uint64_t, std::uint64_t> division_of_doubles(Random& random) {
  return {random_double(random), random_double(random)};
}

// Biased exponents for a division whose quotient is subnormal, at the
// overflow edge, or anywhere normal.
std::pair<int, int> aimed_exponents(Random& random) {
  for (;;) {
    const int divisor = static_cast<int>(random.between(1, 2046));
    int shift = 0;
    switch (random.below(3)) {
      case 0:
        shift = static_cast<int>(random.between(-1080, -1020));
        break;
      case 1:
        shift = static_cast<int>(random.between(1020, 1025));
        break;
      default:
        shift = static_cast<int>(random.between(-1000, 1000));
        break;
    }
    const int dividend = divisor + shift;
    if (dividend >= 1 && dividend <= 2046) return {dividend, divisor};
  }
}

std::pair<std::uint64_t, std::uint64_t> aimed_quotient(Random& random) {
  const auto [dividend, divisor] = aimed_exponents(random);
  return {with_random_sign(random, normal_double(random, dividend)),
          with_random_sign(random, normal_double(random, divisor))};
}

// (2n+1)·2^-1075 exactly: a subnormal midpoint, which the store rounds to
// even. Exact because the divisor's significand divides the dividend's.
std::pair<std::uint64_t, std::uint64_t> subnormal_midpoint(Random& random) {
  const int odd_bits = static_cast<int>(random.between(1, 52));
  const std::uint64_t odd = ((random.bits() >> (64 - odd_bits)) | (std::uint64_t{1} << (odd_bits - 1))) | 1;
  const std::uint64_t divisor_odd = odd_bits <= 40 ? ((random.bits() >> 52) | 1) : 1;  // ≤ 12 bits
  const std::uint64_t dividend_integer = odd * divisor_odd;                             // < 2^53
  const int divisor_exponent = static_cast<int>(random.between(100, 1000));
  // dividend = odd·divisor_odd·2^(divisor_exponent − 1075), divisor = divisor_odd·2^divisor_exponent.
  const mpz_class dividend_numerator = from_u64(dividend_integer);
  model::Dyadic dividend{false, dividend_numerator, divisor_exponent - 1075};
  model::Dyadic divisor{false, from_u64(divisor_odd), divisor_exponent};
  return {with_random_sign(random, model::double_bits(dividend)),
          with_random_sign(random, model::double_bits(divisor))};
}

// Quotients whose extended value is at, or one unit beside, a tie of the
// store to double: where one rounding and two roundings differ.
std::pair<std::uint64_t, std::uint64_t> double_rounding_tie(Random& random) {
  // Quotients from 2^-1024 to 2^1023, where the store drops 11 to 13 bits:
  // about one in 700 is at or beside a tie. Deeper subnormal ties come from
  // subnormal_midpoint.
  int dividend_exponent = 0;
  int divisor_exponent = 0;
  do {
    divisor_exponent = static_cast<int>(random.between(1, 2046));
    const std::uint64_t roll = random.below(100);
    const int shift = static_cast<int>(roll < 20   ? random.between(-1024, -1020)
                                       : roll < 40 ? random.between(1016, 1023)
                                                   : random.between(-1000, 1000));
    dividend_exponent = divisor_exponent + shift;
  } while (dividend_exponent < 1 || dividend_exponent > 2046);
  for (int attempt = 0; attempt < 20000; ++attempt) {
    const std::uint64_t dividend = normal_double(random, dividend_exponent);
    const std::uint64_t divisor = normal_double(random, divisor_exponent);
    const double a = test_text::as_double(dividend);
    const double b = test_text::as_double(divisor);
    if (near_store_tie(static_cast<long double>(a) / static_cast<long double>(b))) {
      return {with_random_sign(random, dividend), with_random_sign(random, divisor)};
    }
  }
  return aimed_quotient(random);
}

// Around DBL_MAX / (1 − ε): quotients on both sides of the overflow threshold.
std::pair<std::uint64_t, std::uint64_t> overflow_edge(Random& random) {
  const int scale = static_cast<int>(random.between(0, 900));
  const std::uint64_t dividend = 0x7FEFFFFFFFFFFFFF - random.below(8) - (static_cast<std::uint64_t>(scale) << 52);
  const std::uint64_t divisor = 0x3FEFFFFFFFFFFFFF - random.below(8) - (static_cast<std::uint64_t>(scale) << 52);
  return {with_random_sign(random, dividend), with_random_sign(random, divisor)};
}

std::pair<std::uint64_t, std::uint64_t> zeros(Random& random) {
  const std::uint64_t zero = random.percent(50) ? std::uint64_t{1} << 63 : 0;
  switch (random.below(3)) {
    case 0:
      return {zero, random.percent(50) ? std::uint64_t{1} << 63 : 0};
    case 1:
      return {zero, random_double(random)};
    default:
      return {random_double(random), zero};
  }
}

std::pair<std::uint64_t, std::uint64_t> subnormal_operand(Random& random) {
  if (random.percent(50)) return {with_random_sign(random, subnormal(random)), random_double(random)};
  return {random_double(random), with_random_sign(random, subnormal(random))};
}

using DivisionMaker = std::pair<std::uint64_t, std::uint64_t> (*)(Random&);
struct DivisionKind {
  int weight;
  DivisionMaker make;
};
constexpr DivisionKind kDivisionKinds[] = {
    {20, division_of_doubles}, {20, aimed_quotient}, {8, subnormal_midpoint}, {12, double_rounding_tie},
    {8, overflow_edge},        {4, zeros},           {6, subnormal_operand},
};

}  // namespace

std::pair<std::uint64_t, std::uint64_t> random_division(Random& random) {
  return pick(random, kDivisionKinds).make(random);
}

}  // namespace inputs
