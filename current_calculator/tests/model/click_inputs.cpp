// The two texts of a click: numbers written every way the conversion reads,
// from the divisions' operands and from the text generators.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include <gmpxx.h>

#include "extended_model.h"
#include "generator_support.h"
#include "input_generators.h"

namespace inputs {
using namespace detail;
namespace {

std::string double_as_text(Random& random, std::uint64_t bits, char separator) {
  const model::Dyadic value = model::from_double_bits(bits);
  std::string text = decimal_text(random, value.significand, static_cast<long>(value.exponent), separator,
                                  Shape{random.percent(10)});
  return value.negative ? "-" + text : text;
}

}  // namespace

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
