#include "generator_support.h"

#include <cstring>
#include <map>

namespace inputs {

std::string Random::digits(std::size_t count) {
  std::string text(count, '0');
  for (char& c : text) c = digit();
  return text;
}

namespace detail {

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
  if (random.percent(15)) text.append(random.index(3) + 1, '0');
  return text + std::to_string(x < 0 ? -x : x);
}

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
      length = random.count(1, 17);
    } else if (roll < 72) {
      length = random.count(18, 25);
    } else if (roll < 97) {
      length = random.count(26, 45);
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

std::uint64_t with_random_sign(Random& random, std::uint64_t bits) {
  return random.percent(50) ? bits ^ (std::uint64_t{1} << 63) : bits;
}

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

}  // namespace detail
}  // namespace inputs
