#pragma once
// The integer path's scaling of a text's digits by 10^k, |k| ≤ 511, as one
// factor per k. Only where there is a 128-bit integer type.

#include <array>
#include <cstdint>

#if defined(__SIZEOF_INT128__)
namespace numeric::detail {

__extension__ using Uint128 = unsigned __int128;

inline constexpr int kScaleFactorLargestK = 511;

// What the two scaling steps by 10^|k| together multiply (k > 0) or divide
// (k < 0) by: the product of their two table entries, or its reciprocal,
// cut to its top 64 bits. Its value is entry × 2^(power_of_two_exponent(k)
// − 63), top bit set. Index k + kScaleFactorLargestK.
extern const std::array<std::uint64_t, 2 * kScaleFactorLargestK + 1> kScaleFactorsBits;

// floor(k · log2 10) for the table's k: each factor's binary exponent, so
// the table need not hold it (checked for every k where the table is built,
// which also holds this compiler to the arithmetic right shift of a
// negative number that C++17 leaves to the implementation).
constexpr int power_of_two_exponent(int k) noexcept { return (k * 217706) >> 16; }

}  // namespace numeric::detail
#endif
