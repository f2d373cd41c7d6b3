// Two texts through the whole click: the core must end in the model's
// outcome, the same error kind or the same result line. Input: the
// separator byte, then the voltage text, a tab, the resistance text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calculation/current.h"
#include "extended_model.h"
#include "fuzz_support.h"
#include "runtime/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = fuzz::separator_from(data[0]);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t tab = input.find('\t');
  const std::string_view voltage = input.substr(0, tab);
  const std::string_view resistance = tab == std::string_view::npos ? std::string_view() : input.substr(tab + 1);

  std::string core;
  try {
    core = calculation::current_caption(calculation::compute_current(voltage, resistance, separator), separator);
  } catch (const runtime::Exception& error) {
    core = error.ClassName();
  }
  const model::CalculationOutcome outcome = model::calculate(voltage, resistance, separator);
  const std::string exact = outcome.kind == model::Outcome::ok ? outcome.caption : model::outcome_name(outcome.kind);
  if (core != exact) {
    fuzz::fail("'" + fuzz::escaped(voltage) + "' / '" + fuzz::escaped(resistance) + "' with '" +
               fuzz::escaped({&separator, 1}) + "': core \"" + fuzz::escaped(core) + "\", model \"" +
               fuzz::escaped(exact) + "\"");
  }
  return 0;
}
