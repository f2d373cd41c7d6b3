#pragma once
// Inputs for the differential tests: random from a seed, swept in a prime
// stride, and aimed at the corners where the number rules round, overflow or
// switch. Each generator draws from a mix of kinds, so one seed exercises all.
// Each kind of input has its file: text_inputs.cpp, double_inputs.cpp (also
// the extended values for the store), division_inputs.cpp, click_inputs.cpp;
// what they share is in generator_support.h.

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "extended_model.h"

namespace inputs {

// A deterministic source: the same seed gives the same inputs (with the same
// standard library, whose distributions are its own).
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t bits() { return engine_(); }
  // Uniform in [0, n); n > 0.
  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(engine_); }
  // Uniform in [low, high].
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }
  // A size or an index, drawn as below() and between() draw.
  std::size_t index(std::size_t n) { return static_cast<std::size_t>(below(n)); }
  std::size_t count(std::size_t low, std::size_t high) {
    return static_cast<std::size_t>(between(static_cast<std::int64_t>(low), static_cast<std::int64_t>(high)));
  }
  bool percent(int p) { return below(100) < static_cast<std::uint64_t>(p); }
  char digit() { return static_cast<char>('0' + below(10)); }
  std::string digits(std::size_t count);

 private:
  std::mt19937_64 engine_;
};

// A text for the text-to-number conversion, under `separator`.
std::string random_text(Random& random, char separator);
// A text of at most 19 digits whose first scaling step divides by an exact
// power of ten, with a quotient aimed near a whole number or near halfway:
// where the rounding of the quotient turns on its last bits.
std::string reciprocal_division_edge(Random& random, char separator);
// A text of at most 19 digits with |k| ≤ 511 that the conversion's one
// product may not decide: its value, scaled step by step to 64 bits, within
// 10 units of halfway between two doubles; or a double of the binades
// 2^1021 and 2^1022, or 2^−1022 and 2^−1021.
std::string one_product_edge(Random& random, char separator);
// The index-th text of a sweep whose mantissas and exponents advance in
// prime strides, so that any count of them spreads over the whole space.
std::string swept_text(std::uint64_t index, char separator);

// The bit pattern of a finite double.
std::uint64_t random_double(Random& random);
std::uint64_t swept_double(std::uint64_t index);

// The fields of an extended value in or near the double range, for the
// store to double.
model::ExtendedBits random_extended_for_store(Random& random);

// A dividend and divisor (finite double bit patterns).
std::pair<std::uint64_t, std::uint64_t> random_division(Random& random);

// The texts of a click: voltage and resistance.
std::pair<std::string, std::string> random_click(Random& random, char separator);

}  // namespace inputs
