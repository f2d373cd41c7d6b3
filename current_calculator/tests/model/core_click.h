#pragma once
// The whole click through the core, written as the tests compare it with the
// model (model::click_answer) and as golden_rows.txt holds it. Header-only
// and free of GMP, for the Windows build of the golden test as well.

#include <string>
#include <string_view>

#include "calculation/current.h"
#include "runtime/errors.h"

namespace core_click {

// The result line, or the class name of the error the click raises.
inline std::string answer(std::string_view voltage, std::string_view resistance, char separator) {
  try {
    return calculation::current_caption(calculation::compute_current(voltage, resistance, separator), separator);
  } catch (const runtime::Exception& error) {
    return error.class_name();
  }
}

}  // namespace core_click
