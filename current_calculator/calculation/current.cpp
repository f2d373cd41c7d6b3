#include "calculation/current.h"

#include "runtime/conversions.h"

namespace calculation {

double compute_current(std::string_view voltage_text, std::string_view resistance_text,
                       char decimal_separator) {
  const double voltage = runtime::str_to_double(voltage_text, decimal_separator);
  const double resistance = runtime::str_to_double(resistance_text, decimal_separator);
  return runtime::divide(voltage, resistance);
}

std::string current_caption(double current, char decimal_separator) {
  return runtime::float_to_str(current, decimal_separator) + " \xC0";
}

}  // namespace calculation
