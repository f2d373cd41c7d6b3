/*
 * Maps the status that comes back from the numeric code to a plain double or a thrown error, so
 * callers never see a status. The separator comes in as an argument; nothing here reads the
 * process-wide one.
 */
#include "runtime/conversions.h"

#include "numeric/division.h"
#include "numeric/number_to_text.h"
#include "numeric/text_to_number.h"
#include "runtime/errors.h"

namespace runtime {

double str_to_double(std::string_view text_cp1251, char decimal_separator) {
  const numeric::StoredParseResult parsed = numeric::parse_and_store(text_cp1251, decimal_separator);
  switch (parsed.status) {
    case numeric::ParseStatus::ok:
      return parsed.value;
    case numeric::ParseStatus::invalid:
      throw EConvertError(invalid_float_message(text_cp1251));
    // "1e400" has a valid form but is too large for a double, so it ends here. "1e5000" is invalid
    // instead: the exponent stops growing at 500 and the last 0 is left over.
    case numeric::ParseStatus::overflow:
      throw EOverflow();
  }
  throw EConvertError(invalid_float_message(text_cp1251));  // unreachable: every status is handled above
}

double divide(double dividend, double divisor) {
  const numeric::DivisionResult result = numeric::divide(dividend, divisor);
  switch (result.status) {
    case numeric::DivisionStatus::ok:
      return result.quotient;
    case numeric::DivisionStatus::zero_divide:
      throw EZeroDivide();
    case numeric::DivisionStatus::invalid:
      throw EInvalidOp();
    case numeric::DivisionStatus::overflow:
      throw EOverflow();
  }
  throw EInvalidOp();  // unreachable: every status is handled above
}

std::string float_to_str(double value, char decimal_separator) {
  return numeric::format_general(value, decimal_separator);
}

}  // namespace runtime
