#pragma once
// Number to text: the general format with 15 significant digits in which the
// calculator writes its result.

#include <cstddef>
#include <string>

namespace numeric {

// Longest text format_general writes: "-d,ddddddddddddddE-324".
inline constexpr std::size_t kGeneralFormatMaxLength = 22;
// Room format_general needs: it writes its text and may scribble scratch
// bytes after it, up to this many in all.
inline constexpr std::size_t kGeneralFormatBufferSize = 48;

// Writes `value` (finite) into `out`, which has room for
// kGeneralFormatBufferSize characters, and returns the length of the text. Zero of
// either sign is "0"; otherwise 15 significant digits, trailing zeros
// dropped, fixed notation from 0.0001 to below 10^15 (judged after rounding)
// and "d,dddE-n" beyond. Digits come from the extended product
// |value| × 10^(18−D) rounded to an integer, D being the exact decimal
// exponent, then cut to 15 digits by the 16th. No throw; the caller's
// floating-point settings are left as they were.
std::size_t format_general(double value, char decimal_separator, char* out) noexcept;

// The same, as a string.
std::string format_general(double value, char decimal_separator);

}  // namespace numeric
