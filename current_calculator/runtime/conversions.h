#pragma once
// The two conversions as the program calls them: failures become errors of
// the platform's kinds.

#include <string>
#include <string_view>

#include "numeric/extended.h"

namespace runtime {

// Text (code page 1251) to an extended value; throws EConvertError with
// invalid_float_message(text) when the text is rejected.
numeric::Extended str_to_float(std::string_view text_cp1251, char decimal_separator);

// The store of an extended value into a double; throws EOverflow when the
// value is beyond the double range.
double store_double(numeric::Extended value);

// dividend / divisor as the x87 computes and stores it; throws EZeroDivide,
// EInvalidOp or EOverflow.
double divide(double dividend, double divisor);

// A double in the general format, 15 significant digits.
std::string float_to_str(double value, char decimal_separator);

}  // namespace runtime
