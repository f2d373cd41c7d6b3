#pragma once
// The two conversions as the program calls them: failures become errors of
// the platform's kinds.

#include <string>
#include <string_view>

namespace runtime {

// Text (code page 1251) to an extended value and its store into a double,
// as the calculation reads a field: throws EConvertError with
// invalid_float_message(text) when the text is rejected, and EOverflow
// when it is accepted but beyond the double range.
double str_to_double(std::string_view text_cp1251, char decimal_separator);

// dividend / divisor as the x87 computes and stores it; throws EZeroDivide,
// EInvalidOp or EOverflow.
double divide(double dividend, double divisor);

// A double in the general format, 15 significant digits.
std::string float_to_str(double value, char decimal_separator);

}  // namespace runtime
