// Doubles for the conversion to text and the division, and the extended
// values that the store rounds to doubles.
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

// Prime stride near 2^64/φ: consecutive indices land far apart and no short
// cycle repeats.
constexpr std::uint64_t kDoubleStride = 0x9E3779B97F4A7C55;

// A uniform pattern of a finite double.
std::uint64_t uniform_double(Random& random) {
  for (;;) {
    const std::uint64_t bits = random.bits();
    if (((bits >> 52) & 0x7FF) != 0x7FF) return bits;
  }
}

// The double a text gives after the model's conversion and store; a uniform
// pattern when the text is rejected or overflows.
std::uint64_t double_of_text(Random& random, const std::string& text) {
  const model::ParseOutcome parsed = model::parse(text, ',');
  if (!parsed.accepted) return uniform_double(random);
  const model::StoreOutcome stored = model::store_double(parsed.bits);
  if (stored.overflow) return uniform_double(random);
  return stored.bits;
}

// Moves a finite double by `ulps` units in the last place, staying finite
// and on its side of zero.
std::uint64_t nudge_double(std::uint64_t bits, int ulps) {
  const std::uint64_t sign = bits & (std::uint64_t{1} << 63);
  std::uint64_t magnitude = bits & ~sign;
  if (ulps < 0 && magnitude < static_cast<std::uint64_t>(-ulps)) return bits;
  magnitude += static_cast<std::uint64_t>(static_cast<std::int64_t>(ulps));
  if (((magnitude >> 52) & 0x7FF) == 0x7FF) return bits;
  return sign | magnitude;
}

std::uint64_t power_of_ten_neighbour(Random& random) {
  const std::uint64_t power = double_of_text(random, "1e" + std::to_string(random.between(-323, 308)));
  return nudge_double(power, static_cast<int>(random.between(-3, 3)));
}

// 15 digits and then digits that put the 16th on either side of 5.
std::uint64_t sixteenth_digit(Random& random) {
  static constexpr std::array<const char*, 8> kTails = {"5", "4", "49", "51", "4999999", "5000001", "50", "6"};
  std::string text = nonzero_first(random, 15);
  text += random.percent(75) ? kTails[random.index(kTails.size())] : random.digits(random.count(1, 3));
  text.insert(1, ",");
  text += "e" + std::to_string(random.between(-324, 308));
  return nudge_double(double_of_text(random, text), random.percent(50) ? 0 : static_cast<int>(random.between(-2, 2)));
}

// Fifteen nines and a 16th digit near 5: the carry runs through every digit
// and D grows, across the fixed/scientific switches at 10^15 and 10^-4.
std::uint64_t carries(Random& random) {
  static constexpr std::array<const char*, 6> kTails = {"5", "4", "49", "50", "51", "9"};
  static constexpr std::array<int, 6> kExponents = {14, 15, -5, -4, 13, -6};
  const std::int64_t exponent = random.percent(60) ? kExponents[random.index(kExponents.size())]
                                                   : random.between(-324, 307);
  const std::string text =
      "9," + std::string(14, '9') + kTails[random.index(kTails.size())] + "e" + std::to_string(exponent);
  return nudge_double(double_of_text(random, text), static_cast<int>(random.between(-2, 2)));
}

// Doubles whose product |v|·10^(18−D), rounded in extended, is exactly
// N + 1/2 with N ending in 499: the tie to even sends it up to ...500 and
// the 16th digit from 4 to 5. Exact products never end so (5 would divide
// 2N + 1), so these come from the rounded steps and are searched for: the
// host's long double arithmetic does the same x87 roundings.
std::uint64_t sixteenth_digit_tie(Random& random) {
  const int d = static_cast<int>(random.percent(50) ? random.between(-306, 13) : random.between(-13, 13));
  const int k = 18 - d;
  const int magnitude = k < 0 ? -k : k;
  const long double steps[3] = {
      extended_value(model::power_of_ten_unit(magnitude % 32)),
      extended_value(model::power_of_ten_thirty_two((magnitude / 32) % 16)),
      extended_value(model::power_of_ten_five_hundred_twelve(magnitude / 512)),
  };
  // Doubles well inside [10^(D−1), 10^D), so that D is certain; positive
  // doubles order as their bit patterns.
  const std::uint64_t low = double_of_text(random, "1,01e" + std::to_string(d - 1));
  const std::uint64_t high = double_of_text(random, "9,9e" + std::to_string(d - 1));
  for (int attempt = 0; attempt < 400000; ++attempt) {
    const std::uint64_t bits = low + random.below(high - low);
    volatile long double product = test_text::as_double(bits);
    for (const long double step : steps) product = k >= 0 ? product * step : product / step;
    const long double whole = static_cast<long double>(static_cast<std::uint64_t>(product));
    if (product - whole == 0.5L && static_cast<std::uint64_t>(whole) % 1000 == 499) return bits;
  }
  return low;
}

std::uint64_t short_value(Random& random) { return double_of_text(random, short_decimal(random, ',')); }

std::uint64_t integer_value(Random& random) {
  return double_of_text(random, nonzero_first(random, random.count(1, 17)));
}

std::uint64_t boundary(Random& random) {
  const int ulps = static_cast<int>(random.between(0, 3));
  switch (random.below(4)) {
    case 0:
      return 0x7FEFFFFFFFFFFFFF - ulps;
    case 1:
      return nudge_double(0x0010000000000000, static_cast<int>(random.between(-3, 3)));
    case 2:
      return 1 + random.below(16);
    default:  // a power of two
      return (random.below(2046) + 1) << 52;
  }
}

std::uint64_t decimal_shape(Random& random) {
  const std::string text =
      nonzero_first(random, random.count(1, 17)) + "e" + std::to_string(random.between(-340, 310));
  return double_of_text(random, text);
}

using DoubleMaker = std::uint64_t (*)(Random&);
struct DoubleKind {
  int weight;
  DoubleMaker make;
};
constexpr DoubleKind kDoubleKinds[] = {
    {20, uniform_double}, {6, subnormal},     {12, power_of_ten_neighbour}, {20, sixteenth_digit},
    {10, carries},        {12, short_value},  {8, integer_value},           {6, boundary},
    {6, decimal_shape},   {1, sixteenth_digit_tie},
};

}  // namespace

std::uint64_t detail::subnormal(Random& random) {
  return random.bits() >> (12 + random.below(52));
}

std::uint64_t random_double(Random& random) {
  return with_random_sign(random, pick(random, kDoubleKinds).make(random));
}

std::uint64_t swept_double(std::uint64_t index) {
  std::uint64_t bits = index * kDoubleStride;
  if (((bits >> 52) & 0x7FF) == 0x7FF) bits ^= std::uint64_t{1} << 62;
  return bits;
}

model::ExtendedBits random_extended_for_store(Random& random) {
  int exponent = 0;  // unbiased
  const std::uint64_t roll = random.below(100);
  if (roll < 30) {
    exponent = static_cast<int>(random.between(-1022, 1023));
  } else if (roll < 55) {
    exponent = static_cast<int>(random.between(-1080, -1023));
  } else if (roll < 80) {
    exponent = static_cast<int>(random.between(1020, 1024));
  } else if (roll < 95) {
    exponent = static_cast<int>(random.between(-16382, 16383));
  } else {
    exponent = -16383;  // extended subnormal
  }
  std::uint64_t significand = random.bits() | (std::uint64_t{1} << 63);
  if (exponent == 1023 && random.percent(30)) significand |= ~std::uint64_t{0} << 11;  // DBL_MAX's bits
  const int kept = exponent >= -1022 ? 53 : exponent + 1075;
  if (kept >= 1 && kept <= 53) {
    // Put the bits the store drops at, or one unit beside, their midpoint.
    const int cut = 64 - kept;
    const std::uint64_t mask = (std::uint64_t{1} << cut) - 1;
    const std::uint64_t half = std::uint64_t{1} << (cut - 1);
    const std::uint64_t pattern = random.below(100);
    if (pattern < 40) {
      significand = (significand & ~mask) | half;
    } else if (pattern < 55) {
      significand = (significand & ~mask) | (half - 1);
    } else if (pattern < 70) {
      significand = (significand & ~mask) | (half + 1);
    }
  }
  std::uint16_t biased = static_cast<std::uint16_t>(exponent + 16383);
  if (exponent == -16383) {
    biased = 0;
    significand >>= 1 + random.below(63);
  }
  return {significand, static_cast<std::uint16_t>(biased | (random.percent(50) ? 0x8000 : 0))};
}

}  // namespace inputs
