#include "runtime/conversions.h"

#include "numeric/division.h"
#include "numeric/number_to_text.h"
#include "numeric/text_to_number.h"
#include "runtime/errors.h"

namespace runtime {

numeric::Extended str_to_float(std::string_view text_cp1251, char decimal_separator) {
  const numeric::ParseResult parsed = numeric::parse_extended(text_cp1251, decimal_separator);
  if (parsed.status != numeric::ParseStatus::ok)
    throw EConvertError(invalid_float_message(text_cp1251));
  return parsed.value;
}

double store_double(numeric::Extended value) {
  const numeric::StoreResult stored = numeric::store_double(value);
  if (stored.overflow) throw EOverflow();
  return stored.value;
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
