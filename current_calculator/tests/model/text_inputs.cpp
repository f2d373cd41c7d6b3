// Texts for the text-to-number conversion: everyday numbers, and the corners
// where its rules round, switch or give up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include <gmpxx.h>

#include "extended_model.h"
#include "generator_support.h"
#include "input_generators.h"

namespace inputs {
using namespace detail;
namespace {

// Prime stride near 10^19/φ: consecutive indices land far apart and no short
// cycle repeats.
constexpr std::uint64_t kMantissaStride = 6180339887498948489u;
constexpr std::uint64_t kTenTo19 = 10000000000000000000u;

mpz_class random_mpz_bits(Random& random, int bits) {
  mpz_class result = 0;
  for (int done = 0; done < bits; done += 64) {
    result <<= 64;
    result += from_u64(random.bits());
  }
  const mpz_class mask = two_to(bits) - 1;
  result &= mask;
  return result;
}

char other_separator(char separator) { return separator == ',' ? '.' : ','; }

std::string with_sign(Random& random, std::string text) {
  const std::uint64_t roll = random.below(100);
  if (roll < 20) return "-" + text;
  if (roll < 28) return "+" + text;
  return text;
}

// Mantissas past 2^64, where each ×10 and +digit rounds; half of them are
// integers exactly halfway between two extended values.
std::string past_two_to_64(Random& random, char separator) {
  std::string digits;
  if (random.percent(50)) {
    digits = nonzero_first(random, random.count(19, 24));
  } else {
    const mpz_class s = from_u64(random.bits() | (std::uint64_t{1} << 63));
    mpz_class halfway = (2 * s + 1) << static_cast<mp_bitcnt_t>(random.between(0, 9));
    halfway += static_cast<long>(random.between(-1, 1));
    digits = halfway.get_str();
  }
  if (random.percent(30)) {
    // The same M with the separator moved and X making up for it: k = 0.
    const std::size_t at = random.index(digits.size() + 1);
    return with_sign(random, digits.substr(0, at) + separator + digits.substr(at) + "e" +
                                 std::to_string(digits.size() - at));
  }
  return with_sign(random, digits);
}

// M × 10^k where the product of M and the table power is exactly halfway
// between two extended values at the one rounding step: k = n (10^n),
// k = 32j (×1, then 10^(32j)) or k = 512i (×1, ×1, then 10^(512i)). A first
// step by an exact 10^n (n ≤ 27) may come before the halfway one.
std::string scaling_halfway(Random& random, char /*separator*/) {
  int k = 0;
  model::ExtendedBits power{};
  const std::uint64_t roll = random.below(3);
  if (roll == 0) {
    k = static_cast<int>(random.between(1, 31));
    power = model::power_of_ten_unit(k);
  } else if (roll == 1) {
    const int j = static_cast<int>(random.between(1, 15));
    k = 32 * j;
    power = model::power_of_ten_thirty_two(j);
  } else {
    const int i = static_cast<int>(random.between(1, 9));
    k = 512 * i;
    power = model::power_of_ten_five_hundred_twelve(i);
  }
  // An exact first step 10^n before the thirty-twos or five-hundred-twelves.
  unsigned long first = 0;
  if (roll != 0 && random.percent(40)) first = static_cast<unsigned long>(random.between(1, 10));
  // The significand product N = M·5^first·s(P) is cut to 64 bits; it is a
  // tie when the c bits cut off are 10...0. With N having 64 + c bits,
  // M ≡ 2^(c−1)·(odd part of 5^first·s(P))^−1 modulo 2^c.
  const mpz_class significand = from_u64(power.significand);
  const mpz_class cofactor = significand * five_to(first);
  const mp_bitcnt_t zeros = mpz_scan1(cofactor.get_mpz_t(), 0);
  const mpz_class odd = cofactor >> zeros;
  const long cofactor_bits = static_cast<long>(mpz_sizeinbase(cofactor.get_mpz_t(), 2));
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto c = static_cast<long>(random.between(1, std::max(1L, 64 + static_cast<long>(zeros) - cofactor_bits + 40)));
    if (c <= static_cast<long>(zeros)) continue;
    const mpz_class modulus = two_to(c - static_cast<long>(zeros));
    mpz_class inverse;
    mpz_invert(inverse.get_mpz_t(), odd.get_mpz_t(), modulus.get_mpz_t());
    const mpz_class residue = (two_to(c - 1 - static_cast<long>(zeros)) * inverse) % modulus;
    // M within [2^(63+c), 2^(64+c)) / cofactor and below 2^64.
    mpz_class low;
    mpz_cdiv_q(low.get_mpz_t(), two_to(63 + c).get_mpz_t(), cofactor.get_mpz_t());
    mpz_class high;
    mpz_fdiv_q(high.get_mpz_t(), mpz_class(two_to(64 + c) - 1).get_mpz_t(), cofactor.get_mpz_t());
    if (high >= two_to(64)) high = two_to(64) - 1;
    mpz_class t_low;
    mpz_cdiv_q(t_low.get_mpz_t(), mpz_class(low - residue).get_mpz_t(), modulus.get_mpz_t());
    if (t_low < 0) t_low = 0;
    mpz_class t_high;
    mpz_fdiv_q(t_high.get_mpz_t(), mpz_class(high - residue).get_mpz_t(), modulus.get_mpz_t());
    if (t_high < t_low) continue;
    const mpz_class t = t_low + random_mpz_bits(random, 64) % (t_high - t_low + 1);
    const mpz_class m = residue + t * modulus;
    if (m == 0 || mpz_sizeinbase(mpz_class(m * five_to(first)).get_mpz_t(), 2) > 64) continue;
    const mpz_class product = m * cofactor;
    const long cut = static_cast<long>(mpz_sizeinbase(product.get_mpz_t(), 2)) - 64;
    if (cut < 1 || mpz_scan1(product.get_mpz_t(), 0) != static_cast<mp_bitcnt_t>(cut - 1)) continue;
    return m.get_str() + "e" + std::to_string(k + static_cast<int>(first));
  }
  return nonzero_first(random, 19) + "e" + std::to_string(k);
}

// Exponent digits around the rule "take digits while the exponent is below
// 500": 49x, 50x, 499x, 500x, leading zeros, and digits left over.
std::string exponent_rule(Random& random, char separator) {
  static constexpr std::array<const char*, 12> kExponents = {
      "499", "500", "501", "4999", "5000", "4932", "4933", "4950", "4951", "5119", "0499", "00500"};
  std::string mantissa = random.percent(70) ? nonzero_first(random, random.count(1, 3))
                                            : separator + nonzero_first(random, random.count(1, 3));
  std::string exponent;
  const std::uint64_t roll = random.below(100);
  if (roll < 50) {
    exponent = kExponents[random.index(kExponents.size())];
  } else if (roll < 80) {
    exponent = std::to_string(random.between(490, 510));
    if (random.percent(50)) exponent += random.digit();
  } else {
    exponent = random.digits(random.count(1, 7));
  }
  if (random.percent(20)) exponent += random.digits(random.count(1, 2));
  std::string letter_and_sign(1, random.percent(50) ? 'e' : 'E');
  const std::uint64_t sign = random.below(3);
  if (sign == 1) letter_and_sign += '-';
  if (sign == 2) letter_and_sign += '+';
  return with_sign(random, mantissa + letter_and_sign + exponent);
}

// Near the top and bottom of the extended range: the largest value, the
// overflow threshold, the smallest normal and subnormal, subnormal midpoints.
std::string extended_limits(Random& random, char separator) {
  mpz_class numerator;
  long exponent = 0;
  switch (random.below(7)) {
    case 0:  // largest finite, and values just below it
      numerator = two_to(64) - 1 - static_cast<long>(random.between(0, 3));
      exponent = 16320;
      break;
    case 1:  // the overflow threshold
      numerator = two_to(65) - 1;
      exponent = 16319;
      break;
    case 2:  // smallest normal
      numerator = 1;
      exponent = -16382;
      break;
    case 3:  // smallest subnormal and half of it
      numerator = 1;
      exponent = -16445 - static_cast<long>(random.below(2));
      break;
    case 4:  // small subnormal midpoints
      numerator = 2 * static_cast<long>(random.between(0, 1 << 20)) + 1;
      exponent = -16446;
      break;
    case 5:  // any subnormal midpoint
      numerator = 2 * from_u64(random.bits() >> 1) + 1;
      exponent = -16446;
      break;
    default:  // anywhere in the top binade
      numerator = from_u64(random.bits() | (std::uint64_t{1} << 63));
      exponent = 16320;
      break;
  }
  return with_sign(random, decimal_text(random, numerator, exponent, separator, Shape{false}));
}

// k = X − F around −5120, where the value becomes zero by rule; with M long
// enough that the value before that is subnormal or normal.
std::string k_limit(Random& random, char separator) {
  const std::int64_t x = random.between(-4999, -4900);
  const std::int64_t k = random.between(-5125, -5115);
  const std::size_t fraction = static_cast<std::size_t>(x - k);
  std::string integer;
  const std::uint64_t roll = random.below(100);
  if (roll < 55) {
    integer = random.percent(50) ? "0" : nonzero_first(random, random.count(1, 3));
  } else if (roll < 97) {
    integer = nonzero_first(random, random.count(150, 260));
  } else {
    integer = nonzero_first(random, random.count(4870, 4931));
  }
  return with_sign(random, integer + separator + random.digits(fraction) + exponent_text(random, x));
}

// Near the double range's limits, where the store overflows or goes
// subnormal: the largest double, the overflow threshold, midpoints below
// it, the smallest normal, subnormal midpoints.
std::string double_limits(Random& random, char separator) {
  mpz_class numerator;
  long exponent = 0;
  switch (random.below(7)) {
    case 0:
      numerator = two_to(53) - 1 - static_cast<long>(random.between(0, 2));
      exponent = 971;
      break;
    case 1:  // the threshold and the midpoints just below it
      numerator = two_to(54) - 1 - 2 * static_cast<long>(random.between(0, 2));
      exponent = 970;
      break;
    case 2:
      numerator = 1;
      exponent = -1022;
      break;
    case 3:  // 2^-1074, 2^-1075 (to zero), 3·2^-1076
      numerator = random.percent(50) ? 1 : 3;
      exponent = -1074 - static_cast<long>(random.below(3));
      break;
    case 4:
      numerator = 2 * static_cast<long>(random.between(0, 1 << 12)) + 1;
      exponent = -1075;
      break;
    case 5:
      numerator = 2 * from_u64(random.bits() >> 12) + 1;
      exponent = -1075;
      break;
    default:
      numerator = from_u64((random.bits() >> 11) | (std::uint64_t{1} << 52));
      exponent = 971;
      break;
  }
  return with_sign(random, decimal_text(random, numerator, exponent, separator, Shape{false}));
}

// Values exactly halfway between two doubles that the conversion gives
// exactly in extended, so that the store's tie goes to even.
std::string double_halfway(Random& random, char separator) {
  const mpz_class s = from_u64((random.bits() >> 11) | (std::uint64_t{1} << 52));
  const long exponent = static_cast<long>(random.between(-4, 11)) - 1;
  return with_sign(random, decimal_text(random, 2 * s + 1, exponent, separator, Shape{true}));
}

std::string powers_of_ten(Random& random, char separator) {
  std::int64_t n = random.percent(50) ? random.between(-4999, 4999) : random.between(-340, 340);
  if (random.percent(20)) n = (random.percent(50) ? 4932 : -4951) + random.between(-2, 2);
  switch (random.below(4)) {
    case 0:
      return "1e" + std::to_string(n);
    case 1:
      return "10e" + std::to_string(n - 1);
    case 2:
      return separator + std::string("1e") + std::to_string(n + 1);
    default:
      return "9" + std::string(1, separator) + std::string(random.count(14, 22), '9') + "e" +
             std::to_string(n - 1);
  }
}

std::string garbage(Random& random, char separator) {
  const std::array<char, 16> alphabet = {' ', '+', '-', '0', '1', '5', '9', separator,
                                         other_separator(separator), 'e', 'E', '\t', 'x', '\xC5', '\0', ' '};
  std::string text(random.index(13), ' ');
  for (char& c : text) c = alphabet[random.index(alphabet.size())];
  return text;
}

// A valid number with spaces around it and, half the time, one character
// slipped in somewhere.
std::string form_variant(Random& random, char separator) {
  std::string text = short_decimal(random, separator);
  if (random.percent(50)) {
    const std::array<char, 12> intruders = {' ', '\t', other_separator(separator), separator, '+', '-',
                                            'e', 'E', 'x', '\xC5', '\0', '0'};
    text.insert(random.index(text.size() + 1), 1, intruders[random.index(intruders.size())]);
  }
  return std::string(random.index(4), ' ') + text + std::string(random.index(4), ' ');
}

std::string very_long(Random& random, char separator) {
  const std::string digits = random.digits(random.count(30, 500));
  const std::size_t at = random.index(digits.size() + 1);
  std::string text = digits.substr(0, at) + separator + digits.substr(at);
  if (random.percent(70)) text += exponent_text(random, random.between(-4999, 4999));
  return with_sign(random, text);
}

// The digits written with the separator somewhere in them and an exponent
// X = k + F, so that the value is digits × 10^k.
std::string with_k(Random& random, const std::string& digits, std::int64_t k, char separator) {
  const std::size_t fraction = random.index(digits.size() + 1);
  std::string text = digits.substr(0, digits.size() - fraction);
  if (fraction > 0 || random.percent(20)) text += separator + digits.substr(digits.size() - fraction);
  const std::int64_t x = k + static_cast<std::int64_t>(fraction);
  if (x != 0 || random.percent(20)) text += exponent_text(random, x);
  return with_sign(random, text);
}

// A text of at most 19 digits scaled by 10^magnitude (multiplied if `up`,
// else divided) whose scaled value, at 64 bits, has `low` in the 11 bits
// below a double's last: 0x400 is halfway between two doubles. Searched with
// the host's x87, which scales as the rules do; after 20000 misses the last
// try is taken.
std::string scaled_to_low_bits(Random& random, std::int64_t magnitude, bool up, std::uint64_t low,
                               char separator) {
  const long double unit = extended_value(model::power_of_ten_unit(static_cast<int>(magnitude % 32)));
  const long double thirty_two = extended_value(model::power_of_ten_thirty_two(static_cast<int>(magnitude / 32)));
  const std::uint64_t modulus = random.percent(50) ? kTenTo19 : 100000000000000000u;
  std::uint64_t m = 0;
  for (int attempt = 0; attempt < 20000; ++attempt) {
    m = random.bits() % modulus;
    long double x = static_cast<long double>(m);
    x = up ? x * unit : x / unit;
    if (magnitude >= 32) x = up ? x * thirty_two : x / thirty_two;
    if ((extended_bits_of(x).significand & 0x7FF) == low) break;
  }
  return with_k(random, std::to_string(m), up ? magnitude : -magnitude, separator);
}

// The first 15 to 19 digits of numerator × 2^exponent, a double's value
// when the numerator has 53 bits: a text of the binade 2^(exponent + 52).
std::string in_double_binade(Random& random, const mpz_class& numerator, long exponent, char separator) {
  const mpz_class scaled = exponent >= 0 ? mpz_class(numerator << static_cast<mp_bitcnt_t>(exponent))
                                         : mpz_class(numerator * five_to(-exponent));
  const std::string all = scaled.get_str();
  const std::size_t length = std::min<std::size_t>(all.size(), random.count(15, 19));
  const std::int64_t k = static_cast<std::int64_t>(all.size() - length) + (exponent >= 0 ? 0 : exponent);
  return with_k(random, all.substr(0, length), k, separator);
}

// The conversion computes texts of at most 19 digits with |k| ≤ 511 with
// integers, and the rest with the x87; these aim at that path's edges.
std::string integer_path_edges(Random& random, char separator) {
  switch (random.below(5)) {
    case 0: {
      // k where the exact powers end (27, 28), a second scaling step begins
      // (31, 32) and the path ends (511, 512); 19 and 20 digits, leading
      // zeros counted, and the largest 19-digit mantissas.
      static constexpr std::array<std::int64_t, 14> kEdges = {0,  1,   27,  28,  31,  32,  33,
                                                              63, 64, 479, 480, 511, 512, 513};
      const std::int64_t k = kEdges[random.index(kEdges.size())] * (random.percent(50) ? 1 : -1);
      const std::size_t count = random.percent(70) ? random.count(19, 20) : random.count(1, 18);
      std::string digits = nonzero_first(random, count);
      const std::uint64_t roll = random.below(100);
      if (roll < 15) {
        digits = std::string(random.count(1, 3), '0') + digits.substr(0, random.count(16, 17));
      } else if (roll < 25) {
        digits = random.percent(50) ? "9999999999999999999"
                                    : std::to_string(random.between(0, 9) + (std::uint64_t{1} << 63));
      }
      return with_k(random, digits, k, separator);
    }
    case 1:
      // Products exactly halfway between two extended values, where
      // scaling_halfway finds one with a mantissa of at most 19 digits.
      for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string text = scaling_halfway(random, separator);
        const std::size_t e = text.find('e');
        const std::int64_t k = std::stoll(text.substr(e + 1));
        if (e <= 19 && k <= 511) return with_k(random, text.substr(0, e), k, separator);
      }
      return scaling_halfway(random, separator);
    case 2: {
      // Exactly halfway between two doubles: an odd 54-bit number times
      // 2^e, written exactly in at most 19 or 20 digits.
      const mpz_class odd = 2 * from_u64((random.bits() >> 11) | (std::uint64_t{1} << 52)) + 1;
      const long e = static_cast<long>(random.between(-3, 10));
      const mpz_class m =
          e >= 0 ? mpz_class(odd << static_cast<mp_bitcnt_t>(e)) : mpz_class(odd * five_to(-e));
      return with_k(random, m.get_str(), e >= 0 ? 0 : e, separator);
    }
    case 3: {
      // Halfway between two doubles only once rounded to 64 bits: the store
      // then rounds a tie that the exact value is not.
      const std::int64_t magnitude = random.percent(50) ? random.between(1, 31) : random.between(32, 511);
      const bool up = random.percent(50);
      return scaled_to_low_bits(random, magnitude, up, 0x400, separator);
    }
    default: {
      // Where the store leaves the double's normal range: the top two
      // binades and the smallest normal, in texts of at most 19 digits.
      mpz_class numerator = from_u64((random.bits() >> 11) | (std::uint64_t{1} << 52));
      long exponent = 0;
      switch (random.below(4)) {
        case 0: exponent = 1023 - 52; break;
        case 1: exponent = 1022 - 52; break;
        case 2: exponent = -1022 - 52; break;
        default: numerator = 1; exponent = 1023 - static_cast<long>(random.below(2)); break;
      }
      return in_double_binade(random, numerator, exponent, separator);
    }
  }
}

using TextMaker = std::string (*)(Random&, char);
struct TextKind {
  int weight;
  TextMaker make;
};
constexpr TextKind kTextKinds[] = {
    {12, short_decimal},  {12, long_decimal},    {10, past_two_to_64}, {8, scaling_halfway},
    {8, exponent_rule},   {8, extended_limits},  {4, k_limit},         {10, double_limits},
    {8, double_halfway},  {5, powers_of_ten},    {8, garbage},         {7, form_variant},
    {2, very_long},       {8, integer_path_edges},
};

}  // namespace

std::string detail::short_decimal(Random& random, char separator) {
  std::string text = random.digits(random.count(1, 6));
  const std::uint64_t roll = random.below(100);
  if (roll < 45) {
    text += separator + random.digits(random.count(1, 4));
  } else if (roll < 50) {
    text += separator;
  } else if (roll < 60) {
    text = separator + random.digits(random.count(1, 4));
  }
  return with_sign(random, text);
}

std::string detail::long_decimal(Random& random, char separator) {
  const std::string digits = nonzero_first(random, random.count(15, 20));
  const std::size_t at = random.index(digits.size() + 1);
  std::string text = digits.substr(0, at) + separator + digits.substr(at);
  if (random.percent(50)) text += exponent_text(random, random.between(-330, 330));
  return with_sign(random, text);
}

// A text "a e−n" or "a e−32j" with a 19-digit a of 64 bits (top bit set, so
// the conversion takes it as it is) scales by one division, a·2^64/d or
// a·2^63/d (whichever has its top bit set) for the table entry d of 10^n or
// 10^32j. Its remainder r modulo d says where the quotient lies between two
// whole numbers, r/d of the way; a is solved for an r a few units from 0,
// from d/2 or from d, so that the quotient lies that close to a whole number
// or to halfway. Writing d = 2^z·d' with d' odd, r must be a multiple of
// 2^z, and a is fixed modulo d' (2 being invertible modulo d'). Up to 10^26
// the entries are exact, 5^n·2^(n+t), and their remainders too coarse to come
// this close (a quotient there is a multiple of 1/5^n); from 10^27 on they
// are not.
std::string reciprocal_division_edge(Random& random, char separator) {
  const bool units = random.percent(50);
  const int index = units ? static_cast<int>(random.between(27, 31)) : static_cast<int>(random.between(1, 15));
  const std::int64_t k = units ? -index : -32 * index;
  const mpz_class d = from_u64((units ? model::power_of_ten_unit(index) : model::power_of_ten_thirty_two(index)).significand);
  const auto z = static_cast<mp_bitcnt_t>(mpz_scan1(d.get_mpz_t(), 0));
  const mpz_class odd = d >> z;
  const mpz_class unit = mpz_class(1) << z;  // the step of reachable remainders
  // Where to aim: a few steps from a whole number (r near 0 or d) or from
  // halfway (r near d/2).
  const mpz_class most("9999999999999999999");
  // Each target remainder and shape has one a in d' or so, which may miss the
  // digits' range: several tries.
  for (int attempt = 0; attempt < 64; ++attempt) {
    // A few steps from a whole number (r near 0 or d) or from halfway (r
    // near d/2), one step being 2^z·2^64/d (1 to 2 times 2^z) units of the
    // 64 bits below the quotient's last place.
    const long steps = static_cast<long>(random.below(7)) - 3;
    mpz_class target;
    switch (random.below(3)) {
      case 0: target = unit * std::abs(steps); break;
      case 1: target = d - unit * (1 + std::abs(steps)); break;
      default: target = (d / 2 / unit) * unit + unit * steps; break;
    }
    // The digits M, of L bits, become a = M·2^(64−L); a below d divides as
    // a·2^64, a at or above it as a·2^63. So M·2^e ≡ target (mod d) with
    // e = 64 − L + 64 or 63, that is M ≡ (target/2^z)·2^−(e−z) modulo d'.
    const long length = random.percent(50) ? 64 : static_cast<long>(random.between(40, 63));
    const bool below = random.percent(50);
    const mpz_class shift = mpz_class(1) << static_cast<mp_bitcnt_t>(64 - length);
    const mpz_class low = mpz_class(1) << static_cast<mp_bitcnt_t>(length - 1);
    mpz_class high = std::min(mpz_class((mpz_class(1) << static_cast<mp_bitcnt_t>(length)) - 1), most);
    mpz_class first_m = low;
    if (below) {
      high = std::min(high, mpz_class((d - 1) / shift));
    } else {
      first_m = std::max(low, mpz_class((d + shift - 1) / shift));
    }
    if (first_m > high) continue;
    mpz_class inverse;
    const long e = 64 - length + (below ? 64 : 63);
    const mpz_class power = two_to(e - static_cast<long>(z)) % odd;
    mpz_invert(inverse.get_mpz_t(), power.get_mpz_t(), odd.get_mpz_t());
    const mpz_class residue = ((target >> z) * inverse) % odd;
    const mpz_class m = residue + ((first_m - residue + odd - 1) / odd) * odd;
    if (m > high) continue;
    return with_k(random, m.get_str(), k, separator);
  }
  return with_k(random, nonzero_first(random, 19), k, separator);
}

// Most texts of at most 19 digits with |k| ≤ 511 are read with one product
// standing for both scaling steps, rounded once; it leaves the texts whose
// 64-bit value lies near halfway between two doubles, and those outside
// the binades 2^−1021 to 2^1021, to the steps.
std::string one_product_edge(Random& random, char separator) {
  if (random.percent(80)) {
    // Within 10 units of halfway, on both sides of where it stops deciding;
    // with a k that keeps 19 digits or fewer inside the double range.
    const bool up = random.percent(50);
    const std::int64_t magnitude = random.between(0, up ? 288 : 320);
    const auto low = static_cast<std::uint64_t>(0x400 + random.between(-10, 10));
    return scaled_to_low_bits(random, magnitude, up, low, separator);
  }
  // The first binade it leaves and the first it takes, at both ends.
  static constexpr long kExponents[] = {1022 - 52, 1021 - 52, -1022 - 52, -1021 - 52};
  const mpz_class numerator = from_u64((random.bits() >> 11) | (std::uint64_t{1} << 52));
  return in_double_binade(random, numerator, kExponents[random.below(std::size(kExponents))], separator);
}

std::string random_text(Random& random, char separator) {
  std::string text = pick(random, kTextKinds).make(random, separator);
  if (random.percent(5)) text = std::string(random.index(3) + 1, ' ') + text;
  if (random.percent(5)) text += std::string(random.index(3) + 1, ' ');
  return text;
}

std::string swept_text(std::uint64_t index, char separator) {
  const mpz_class mantissa = from_u64(index) * from_u64(kMantissaStride) % from_u64(kTenTo19);
  const std::string digits = mantissa.get_str();
  const auto at = static_cast<std::size_t>(index % (digits.size() + 2));
  std::string text = digits;
  if (at <= digits.size()) text.insert(at, 1, separator);
  if (index % 3 != 0) text += "e" + std::to_string(static_cast<std::int64_t>((index * 7919) % 701) - 350);
  return index % 2 == 0 ? text : "-" + text;
}

}  // namespace inputs
