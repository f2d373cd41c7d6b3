#pragma once
// What the generator files (text_, double_, division_ and click_inputs.cpp)
// share: big-integer helpers, numbers written as decimal text, and the kinds
// one generator borrows from another. Not for the tests themselves, which
// use input_generators.h.

#include <gmpxx.h>

#include <cstdint>
#include <string>

#include "extended_model.h"
#include "input_generators.h"

namespace inputs::detail {

// 2^n and 5^n exactly; n ≥ 0. five_to keeps each power it computed.
mpz_class two_to(long n);
const mpz_class& five_to(unsigned long n);
mpz_class from_u64(std::uint64_t x);

// `count` random digits, the first of them not zero.
std::string nonzero_first(Random& random, std::size_t count);
// The exponent part for X = x: 'e' or 'E', a sign when negative or by
// chance, sometimes leading zeros.
std::string exponent_text(Random& random, std::int64_t x);

struct Shape {
  bool exact;  // every digit, none nudged
};
// numerator × 2^exponent written in decimal in one of the many forms the
// conversion accepts: every digit (exact), or a random number of them, cut
// or nudged by one in the last place, around the value. numerator ≥ 0.
std::string decimal_text(Random& random, const mpz_class& numerator, long exponent, char separator,
                         Shape shape);

// The double's bit pattern with the sign flipped half the time.
std::uint64_t with_random_sign(Random& random, std::uint64_t bits);

// The host's long double is the x87 extended format (the core asserts it),
// so the generators search with its arithmetic; these go between it and
// its fields, exactly.
long double extended_value(model::ExtendedBits bits);
model::ExtendedBits extended_bits_of(long double value);

// Kinds of one generator that another draws from (text_inputs.cpp,
// double_inputs.cpp): a short or a long plain decimal, a subnormal double.
std::string short_decimal(Random& random, char separator);
std::string long_decimal(Random& random, char separator);
std::uint64_t subnormal(Random& random);

// One of `kinds` (each with a `weight`), drawn in proportion to the weights.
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

}  // namespace inputs::detail
