#include "input_generators.h"

#include <array>
#include <algorithm>
#include <cstring>
#include <map>

#include <gmpxx.h>

#include "extended_model.h"
#include "test_text.h"

namespace inputs {

std::string Random::digits(std::size_t count) {
  std::string text(count, '0');
  for (char& c : text) c = digit();
  return text;
}

namespace {

// Prime strides near 2^64/φ and 10^19/φ: consecutive indices land far
// apart and no short cycle repeats.
constexpr std::uint64_t kDoubleStride = 0x9E3779B97F4A7C55;
constexpr std::uint64_t kMantissaStride = 6180339887498948489u;
constexpr std::uint64_t kTenTo19 = 10000000000000000000u;

mpz_class two_to(long n) {
  mpz_class result = 1;
  mpz_mul_2exp(result.get_mpz_t(), result.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
  return result;
}

const mpz_class& five_to(unsigned long n) {
  static std::map<unsigned long, mpz_class> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 5, n);
    it = cache.emplace(n, power).first;
  }
  return it->second;
}

mpz_class from_u64(std::uint64_t x) {
  mpz_class result;
  mpz_import(result.get_mpz_t(), 1, -1, sizeof x, 0, 0, &x);
  return result;
}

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

std::string nonzero_first(Random& random, std::size_t count) {
  std::string text = random.digits(count);
  if (!text.empty()) text[0] = static_cast<char>('1' + random.below(9));
  return text;
}

std::string exponent_text(Random& random, std::int64_t x) {
  std::string text(1, random.percent(50) ? 'e' : 'E');
  if (x < 0) {
    text += '-';
  } else if (random.percent(30)) {
    text += '+';
  }
  if (random.percent(15)) text.append(random.below(3) + 1, '0');
  return text + std::to_string(x < 0 ? -x : x);
}

std::string with_sign(Random& random, std::string text) {
  const std::uint64_t roll = random.below(100);
  if (roll < 20) return "-" + text;
  if (roll < 28) return "+" + text;
  return text;
}

struct Shape {
  bool exact;  // every digit, none nudged
};

// numerator × 2^exponent written in decimal in one of the many forms the
// conversion accepts: every digit (exact), or a random number of them, cut
// or nudged by one in the last place, around the value.
std::string decimal_text(Random& random, const mpz_class& numerator, long exponent, char separator,
                         Shape shape) {
  if (numerator == 0) return random.percent(50) ? "0" : std::string(1, separator);
  std::string all;
  long first_weight = 0;  // the first digit stands for 10^first_weight
  if (exponent >= 0) {
    all = mpz_class(numerator << static_cast<mp_bitcnt_t>(exponent)).get_str();
    first_weight = static_cast<long>(all.size()) - 1;
  } else {
    all = mpz_class(numerator * five_to(static_cast<unsigned long>(-exponent))).get_str();
    first_weight = static_cast<long>(all.size()) - 1 + exponent;
  }

  std::size_t length = all.size();
  if (!shape.exact) {
    const std::uint64_t roll = random.below(100);
    if (roll < 40) {
      length = random.between(1, 17);
    } else if (roll < 72) {
      length = random.between(18, 25);
    } else if (roll < 97) {
      length = random.between(26, 45);
    }
    if (length > all.size()) length = all.size();
  }
  std::string digits = all.substr(0, length);
  const long last_weight = first_weight - static_cast<long>(length - 1);
  if (!shape.exact && random.percent(45)) {
    mpz_class nudged(digits);
    nudged += random.percent(50) ? 1 : -1;
    if (nudged == 0) nudged = 1;
    digits = nudged.get_str();
  }
  first_weight = last_weight + static_cast<long>(digits.size()) - 1;

  // X: scientific (one digit before the separator), plain (no exponent), or
  // the separator anywhere with X making up the difference.
  long x = first_weight;
  const std::uint64_t form = random.below(100);
  if (form < 25 && first_weight >= -40 && first_weight <= 60) {
    x = 0;
  } else if (form >= 50) {
    x = first_weight + 1 - static_cast<long>(random.below(digits.size() + 1));
  }
  if (x > 4999 || x < -4999) x = first_weight;
  const long before = first_weight + 1 - x;  // digits before the separator

  std::string text;
  if (before <= 0) {
    text = (random.percent(70) ? "0" : "") + std::string(1, separator) +
           std::string(static_cast<std::size_t>(-before), '0') + digits;
  } else if (static_cast<std::size_t>(before) < digits.size()) {
    text = digits.substr(0, before) + separator + digits.substr(before);
  } else {
    text = digits + std::string(static_cast<std::size_t>(before) - digits.size(), '0');
    if (random.percent(20)) text += separator;
  }
  if (x != 0 || random.percent(15)) text += exponent_text(random, x);
  return text;
}

// The double a text gives after the model's conversion and store; a uniform
// pattern when the text is rejected or overflows.
std::uint64_t uniform_double(Random& random) {
  for (;;) {
    const std::uint64_t bits = random.bits();
    if (((bits >> 52) & 0x7FF) != 0x7FF) return bits;
  }
}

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

// ---- texts ----

std::string short_decimal(Random& random, char separator) {
  std::string text = random.digits(random.between(1, 6));
  const std::uint64_t roll = random.below(100);
  if (roll < 45) {
    text += separator + random.digits(random.between(1, 4));
  } else if (roll < 50) {
    text += separator;
  } else if (roll < 60) {
    text = separator + random.digits(random.between(1, 4));
  }
  return with_sign(random, text);
}

std::string long_decimal(Random& random, char separator) {
  const std::string digits = nonzero_first(random, random.between(15, 20));
  const std::size_t at = random.below(digits.size() + 1);
  std::string text = digits.substr(0, at) + separator + digits.substr(at);
  if (random.percent(50)) text += exponent_text(random, random.between(-330, 330));
  return with_sign(random, text);
}

// Mantissas past 2^64, where each ×10 and +digit rounds; half of them are
// integers exactly halfway between two extended values.
std::string past_two_to_64(Random& random, char separator) {
  std::string digits;
  if (random.percent(50)) {
    digits = nonzero_first(random, random.between(19, 24));
  } else {
    const mpz_class s = from_u64(random.bits() | (std::uint64_t{1} << 63));
    mpz_class halfway = (2 * s + 1) << static_cast<mp_bitcnt_t>(random.between(0, 9));
    halfway += random.between(-1, 1);
    digits = halfway.get_str();
  }
  if (random.percent(30)) {
    // The same M with the separator moved and X making up for it: k = 0.
    const std::size_t at = random.below(digits.size() + 1);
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
    const long c = random.between(1, std::max(1L, 64 + static_cast<long>(zeros) - cofactor_bits + 40));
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
  std::string mantissa = random.percent(70) ? nonzero_first(random, random.between(1, 3))
                                            : separator + nonzero_first(random, random.between(1, 3));
  std::string exponent;
  const std::uint64_t roll = random.below(100);
  if (roll < 50) {
    exponent = kExponents[random.below(kExponents.size())];
  } else if (roll < 80) {
    exponent = std::to_string(random.between(490, 510));
    if (random.percent(50)) exponent += random.digit();
  } else {
    exponent = random.digits(random.between(1, 7));
  }
  if (random.percent(20)) exponent += random.digits(random.between(1, 2));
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
      numerator = two_to(64) - 1 - random.between(0, 3);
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
      numerator = 2 * random.between(0, 1 << 20) + 1;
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
    integer = random.percent(50) ? "0" : nonzero_first(random, random.between(1, 3));
  } else if (roll < 97) {
    integer = nonzero_first(random, random.between(150, 260));
  } else {
    integer = nonzero_first(random, random.between(4870, 4931));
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
      numerator = two_to(53) - 1 - random.between(0, 2);
      exponent = 971;
      break;
    case 1:  // the threshold and the midpoints just below it
      numerator = two_to(54) - 1 - 2 * random.between(0, 2);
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
      numerator = 2 * random.between(0, 1 << 12) + 1;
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
      return "9" + std::string(1, separator) + std::string(random.between(14, 22), '9') + "e" +
             std::to_string(n - 1);
  }
}

std::string garbage(Random& random, char separator) {
  const std::array<char, 16> alphabet = {' ', '+', '-', '0', '1', '5', '9', separator,
                                         other_separator(separator), 'e', 'E', '\t', 'x', '\xC5', '\0', ' '};
  std::string text(random.below(13), ' ');
  for (char& c : text) c = alphabet[random.below(alphabet.size())];
  return text;
}

// A valid number with spaces around it and, half the time, one character
// slipped in somewhere.
std::string form_variant(Random& random, char separator) {
  std::string text = short_decimal(random, separator);
  if (random.percent(50)) {
    const std::array<char, 12> intruders = {' ', '\t', other_separator(separator), separator, '+', '-',
                                            'e', 'E', 'x', '\xC5', '\0', '0'};
    text.insert(random.below(text.size() + 1), 1, intruders[random.below(intruders.size())]);
  }
  return std::string(random.below(4), ' ') + text + std::string(random.below(4), ' ');
}

std::string very_long(Random& random, char separator) {
  const std::string digits = random.digits(random.between(30, 500));
  const std::size_t at = random.below(digits.size() + 1);
  std::string text = digits.substr(0, at) + separator + digits.substr(at);
  if (random.percent(70)) text += exponent_text(random, random.between(-4999, 4999));
  return with_sign(random, text);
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
    {2, very_long},
};

template <typename Kind, std::size_t N>
const Kind& pick(Random& random, const Kind (&kinds)[N]) {
  int total = 0;
  for (const Kind& kind : kinds) total += kind.weight;
  int roll = static_cast<int>(random.below(static_cast<std::uint64_t>(total)));
  for (const Kind& kind : kinds) {
    if (roll < kind.weight) return kind;
    roll -= kind.weight;
  }
  return kinds[0];
}

// ---- doubles ----

std::uint64_t subnormal(Random& random) {
  return random.bits() >> (12 + random.below(52));
}

std::uint64_t power_of_ten_neighbour(Random& random) {
  const std::uint64_t power = double_of_text(random, "1e" + std::to_string(random.between(-323, 308)));
  return nudge_double(power, static_cast<int>(random.between(-3, 3)));
}

// 15 digits and then digits that put the 16th on either side of 5.
std::uint64_t sixteenth_digit(Random& random) {
  static constexpr std::array<const char*, 8> kTails = {"5", "4", "49", "51", "4999999", "5000001", "50", "6"};
  std::string text = nonzero_first(random, 15);
  text += random.percent(75) ? kTails[random.below(kTails.size())] : random.digits(random.between(1, 3));
  text.insert(1, ",");
  text += "e" + std::to_string(random.between(-324, 308));
  return nudge_double(double_of_text(random, text), random.percent(50) ? 0 : static_cast<int>(random.between(-2, 2)));
}

// Fifteen nines and a 16th digit near 5: the carry runs through every digit
// and D grows, across the fixed/scientific switches at 10^15 and 10^-4.
std::uint64_t carries(Random& random) {
  static constexpr std::array<const char*, 6> kTails = {"5", "4", "49", "50", "51", "9"};
  static constexpr std::array<int, 6> kExponents = {14, 15, -5, -4, 13, -6};
  const std::int64_t exponent = random.percent(60) ? kExponents[random.below(kExponents.size())]
                                                   : random.between(-324, 307);
  const std::string text =
      "9," + std::string(14, '9') + kTails[random.below(kTails.size())] + "e" + std::to_string(exponent);
  return nudge_double(double_of_text(random, text), static_cast<int>(random.between(-2, 2)));
}

// The host's long double is the x87 extended format (the core asserts it),
// so the generators can search with its arithmetic.
static_assert(sizeof(long double) >= 10, "x87 extended expected");

long double extended_value(model::ExtendedBits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.sign_exponent, 2);
  return value;
}

model::ExtendedBits extended_bits_of(long double value) {
  model::ExtendedBits bits{};
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return bits;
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
  return double_of_text(random, nonzero_first(random, random.between(1, 17)));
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
      nonzero_first(random, random.between(1, 17)) + "e" + std::to_string(random.between(-340, 310));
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

std::uint64_t with_random_sign(Random& random, std::uint64_t bits) {
  return random.percent(50) ? bits ^ (std::uint64_t{1} << 63) : bits;
}

// ---- divisions ----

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

std::string double_as_text(Random& random, std::uint64_t bits, char separator) {
  const model::Dyadic value = model::from_double_bits(bits);
  std::string text = decimal_text(random, value.significand, static_cast<long>(value.exponent), separator,
                                  Shape{random.percent(10)});
  return value.negative ? "-" + text : text;
}

}  // namespace

std::string random_text(Random& random, char separator) {
  std::string text = pick(random, kTextKinds).make(random, separator);
  if (random.percent(5)) text = std::string(random.below(3) + 1, ' ') + text;
  if (random.percent(5)) text += std::string(random.below(3) + 1, ' ');
  return text;
}

std::string swept_text(std::uint64_t index, char separator) {
  const mpz_class mantissa = from_u64(index) * from_u64(kMantissaStride) % from_u64(kTenTo19);
  const std::string digits = mantissa.get_str();
  const std::size_t at = index % (digits.size() + 2);
  std::string text = digits;
  if (at <= digits.size()) text.insert(at, 1, separator);
  if (index % 3 != 0) text += "e" + std::to_string(static_cast<std::int64_t>((index * 7919) % 701) - 350);
  return index % 2 == 0 ? text : "-" + text;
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

std::pair<std::uint64_t, std::uint64_t> random_division(Random& random) {
  return pick(random, kDivisionKinds).make(random);
}

std::pair<std::string, std::string> random_click(Random& random, char separator) {
  const std::uint64_t roll = random.below(100);
  if (roll < 50) {
    const auto [dividend, divisor] = random_division(random);
    return {double_as_text(random, dividend, separator), double_as_text(random, divisor, separator)};
  }
  const auto friendly = [&] {
    if (random.percent(25)) return random_text(random, separator);
    return random.percent(50) ? short_decimal(random, separator) : long_decimal(random, separator);
  };
  if (roll < 85) return {friendly(), friendly()};
  if (roll < 93) return {random_text(random, separator), double_as_text(random, random_double(random), separator)};
  return {double_as_text(random, random_double(random), separator), random_text(random, separator)};
}

}  // namespace inputs
