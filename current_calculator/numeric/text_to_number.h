#pragma once
// Text to number: the calculator's own reading of a field's text.

#include <string_view>

#include "numeric/extended.h"

namespace numeric {

enum class ParseStatus {
  ok,
  invalid,   // wrong form, or a value beyond the extended range
  overflow,  // from parse_and_store only: accepted, but beyond the double range
};

struct ParseResult {
  Extended value;  // meaningful only when status is ok
  ParseStatus status;
};

// Reads `text` as 8-bit characters: spaces, an optional sign, digits with at
// most one `decimal_separator`, an optional exponent ("E"/"e", sign, digits,
// taken only while the exponent read is below 500), spaces, end. The value
// is built digit by digit and scaled by powers of ten in the extended format
// under the compute settings, each step rounded to nearest; a "-" gives a
// negative zero for zero. A value beyond the extended range is invalid; one
// below it becomes a subnormal or zero. Linear in the length of `text`, no
// throw; the caller's floating-point settings are left as they were.
ParseResult parse_extended(std::string_view text, char decimal_separator) noexcept;

struct StoredParseResult {
  double value;  // meaningful only when status is ok
  ParseStatus status;
};

// parse_extended, then store_double of an accepted value: the two steps with
// which the calculation reads a field, with the same results and faults
// (invalid from the first, overflow from the second).
// No throw; the caller's floating-point settings are left as they were.
// Inline (text_to_number_inline.h): most texts take a path short enough
// that a call would cost a good part of it.
[[gnu::always_inline]] inline StoredParseResult parse_and_store(std::string_view text,
                                                                  char decimal_separator) noexcept;

namespace detail {

// parse_and_store for every text, without its inline path. No throw.
StoredParseResult parse_and_store_stepwise(std::string_view text, char decimal_separator) noexcept;

// For the tests: whether parse_and_store computes `text` with integers (at
// most 19 digits, |k| ≤ 511, where there is a 64-by-64-bit product), and if
// so the extended value it then stores, which must be parse_extended's.
// No throw.
bool integer_path_value(std::string_view text, char decimal_separator, ExtendedBits& value) noexcept;

}  // namespace detail
}  // namespace numeric

#include "numeric/text_to_number_inline.h"
