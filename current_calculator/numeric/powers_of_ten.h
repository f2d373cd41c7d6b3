#pragma once
// Powers of ten for the two conversions, computed by the compiler from exact
// integers: no table entry is typed in by hand.

#include <array>
#include <cstdint>

#include "numeric/extended.h"

namespace numeric {
namespace detail {

// A natural number in 32-bit limbs, least significant first; just enough
// arithmetic to write 5^n and 2^k / 5^n exactly at compile time. 32-bit limbs
// keep it usable where no 128-bit integer type exists (32-bit x86).
struct BigNat {
  static constexpr int kCapacity = 344;  // 5^4608 needs 335 limbs
  std::uint32_t limb[kCapacity] = {};
  int size = 0;
};

constexpr void multiply_small(BigNat& x, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < x.size; ++i) {
    const std::uint64_t product = std::uint64_t{x.limb[i]} * factor + carry;
    x.limb[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) x.limb[x.size++] = static_cast<std::uint32_t>(carry);
}

// Divides in place; returns the remainder.
constexpr std::uint32_t divide_small(BigNat& x, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = x.size - 1; i >= 0; --i) {
    const std::uint64_t current = (remainder << 32) | x.limb[i];
    x.limb[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  while (x.size > 0 && x.limb[x.size - 1] == 0) --x.size;
  return static_cast<std::uint32_t>(remainder);
}

constexpr void multiply_by_power_of_five(BigNat& x, int n) {
  constexpr std::uint32_t kFiveTo13 = 1220703125u;  // largest power of 5 below 2^32
  for (; n >= 13; n -= 13) multiply_small(x, kFiveTo13);
  for (; n > 0; --n) multiply_small(x, 5);
}

constexpr int bit_length(const BigNat& x) {
  if (x.size == 0) return 0;
  int bits = (x.size - 1) * 32;
  for (std::uint32_t top = x.limb[x.size - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}

constexpr bool bit_at(const BigNat& x, int position) {
  return position >= 0 && position / 32 < x.size && ((x.limb[position / 32] >> (position % 32)) & 1u);
}

constexpr bool any_bit_below(const BigNat& x, int position) {
  for (int i = 0; i < position; ++i)
    if (bit_at(x, i)) return true;
  return false;
}

// The 64 bits of x that start at bit `low` (which may be negative: zeros).
constexpr std::uint64_t bits_from(const BigNat& x, int low) {
  std::uint64_t result = 0;
  for (int i = 63; i >= 0; --i) result = (result << 1) | (bit_at(x, low + i) ? 1u : 0u);
  return result;
}

// A positive number as a 64-bit significand with its top bit set:
// significand × 2^(exponent − 63).
struct Normalized {
  std::uint64_t significand;
  int exponent;
  bool inexact;  // for truncations: the number lies above what is stored
};

// x × 2^scale, rounded to 64 significant bits, to nearest with ties to even.
constexpr Normalized round_to_64_bits(const BigNat& x, int scale) {
  const int length = bit_length(x);
  const int low = length - 64;
  std::uint64_t significand = bits_from(x, low);
  int exponent = length - 1 + scale;
  const bool half = bit_at(x, low - 1);
  const bool sticky = any_bit_below(x, low - 1);
  if (half && (sticky || (significand & 1u))) {
    if (++significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent, false};
}

// x × 2^scale, cut to 64 significant bits.
constexpr Normalized truncate_to_64_bits(const BigNat& x, int scale, bool inexact_already) {
  const int length = bit_length(x);
  return {bits_from(x, length - 64), length - 1 + scale,
          inexact_already || any_bit_below(x, length - 64)};
}

// Exact powers of two, so that a significand can be scaled without rounding.
constexpr Extended power_of_two(int exponent) {
  Extended result = 1.0L;
  Extended factor = exponent < 0 ? 0.5L : 2.0L;
  for (unsigned n = exponent < 0 ? -exponent : exponent; n != 0; n >>= 1) {
    if (n & 1u) result *= factor;
    factor *= factor;
  }
  return result;
}

constexpr Extended to_extended(Normalized x) {
  // Two halves, so that no step leaves the extended range before the last.
  const int shift = x.exponent - 63;
  return static_cast<Extended>(x.significand) * power_of_two(shift / 2) *
         power_of_two(shift - shift / 2);
}

// Nearest extended values to 10^(first + step·i), i = 0 .. N−1.
template <std::size_t N>
constexpr std::array<Extended, N> nearest_powers_of_ten(int first, int step) {
  std::array<Extended, N> table{};
  BigNat five_power;
  five_power.limb[0] = 1;
  five_power.size = 1;
  multiply_by_power_of_five(five_power, first);
  for (std::size_t i = 0; i < N; ++i) {
    const int n = first + step * static_cast<int>(i);
    table[i] = to_extended(round_to_64_bits(five_power, n));  // 10^n = 5^n · 2^n
    if (i + 1 < N) multiply_by_power_of_five(five_power, step);
  }
  return table;
}

// floor((2^128 − 1) / d) − 2^64 for a d with its top bit set: the
// reciprocal with which a 128-by-64-bit division takes one product and a
// correction step (Möller and Granlund, "Improved division by invariant
// integers", 2011). Plain shift-and-subtract, so the compiler can run it.
constexpr std::uint64_t division_reciprocal(std::uint64_t d) {
  std::uint64_t remainder = ~d;  // the high word of 2^128 − 1 − 2^64·d, below d
  std::uint64_t quotient = 0;
  for (int i = 0; i < 64; ++i) {  // each low-word bit is a one
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | 1u;
    quotient <<= 1;
    if (carry || remainder >= d) {
      remainder -= d;
      quotient |= 1u;
    }
  }
  return quotient;
}

// The units table as integers, for arithmetic without the x87: each entry
// is the same rounding of 10^n as kPowersOfTenUnits holds.
struct PowerOfTenBits {
  std::uint64_t significand;  // top bit set
  int exponent;               // 10^n ≈ significand × 2^(exponent − 63)
  std::uint64_t reciprocal;   // division_reciprocal(significand)
};

// The same as nearest_powers_of_ten<N>(0, step), as integers.
template <std::size_t N>
constexpr std::array<PowerOfTenBits, N> nearest_powers_of_ten_bits(int step) {
  std::array<PowerOfTenBits, N> table{};
  BigNat five_power;
  five_power.limb[0] = 1;
  five_power.size = 1;
  for (std::size_t i = 0; i < N; ++i) {
    const Normalized power = round_to_64_bits(five_power, step * static_cast<int>(i));
    table[i] = {power.significand, power.exponent, division_reciprocal(power.significand)};
    if (i + 1 < N) multiply_by_power_of_five(five_power, step);
  }
  return table;
}

}  // namespace detail

// The three scaling tables: 10^0 … 10^31, 10^32 … 10^480 in steps of 32
// (index j stands for 10^(32·j); index 0 is unused and holds 1), and
// 10^512 … 10^4608 in steps of 512 (index i for 10^(512·i)).
inline constexpr std::array<Extended, 32> kPowersOfTenUnits =
    detail::nearest_powers_of_ten<32>(0, 1);
inline constexpr std::array<Extended, 16> kPowersOfTenThirtyTwos =
    detail::nearest_powers_of_ten<16>(0, 32);
inline constexpr std::array<Extended, 10> kPowersOfTenFiveHundredTwelves =
    detail::nearest_powers_of_ten<10>(0, 512);

// The first two tables as integers, entry for entry the same values.
inline constexpr std::array<detail::PowerOfTenBits, 32> kPowersOfTenUnitsBits =
    detail::nearest_powers_of_ten_bits<32>(1);
inline constexpr std::array<detail::PowerOfTenBits, 16> kPowersOfTenThirtyTwosBits =
    detail::nearest_powers_of_ten_bits<16>(32);

// Multiplies (k > 0) or divides (k < 0) x by 10^|k| in up to three rounded
// steps: 10^(|k| mod 32), then 10^(32·(⌊|k|/32⌋ mod 16)), then 10^(512·⌊|k|/512⌋),
// leaving out the latter two when their index is zero. Needs |k| < 5120 and
// the compute settings loaded.
inline Extended scale_by_power_of_ten(Extended x, int k) noexcept {
  const unsigned magnitude = k < 0 ? static_cast<unsigned>(-k) : static_cast<unsigned>(k);
  const unsigned j = (magnitude / 32) % 16;
  const unsigned i = magnitude / 512;
  if (k >= 0) {
    x *= kPowersOfTenUnits[magnitude % 32];
    if (j != 0) x *= kPowersOfTenThirtyTwos[j];
    if (i != 0) x *= kPowersOfTenFiveHundredTwelves[i];
  } else {
    x /= kPowersOfTenUnits[magnitude % 32];
    if (j != 0) x /= kPowersOfTenThirtyTwos[j];
    if (i != 0) x /= kPowersOfTenFiveHundredTwelves[i];
  }
  return x;
}

}  // namespace numeric
