// Two texts through the whole click: the core must end in the model's
// outcome, the same error kind or the same result line. Input: the
// separator byte, then the voltage text, a tab, the resistance text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core_click.h"
#include "extended_model.h"
#include "fuzz_support.h"
#include "test_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = fuzz::separator_from(data[0]);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t tab = input.find('\t');
  const std::string_view voltage = input.substr(0, tab);
  const std::string_view resistance = tab == std::string_view::npos ? std::string_view() : input.substr(tab + 1);

  const std::string core = core_click::answer(voltage, resistance, separator);
  const std::string exact = model::click_answer(model::calculate(voltage, resistance, separator));
  if (core != exact) {
    fuzz::fail("'" + test_text::escaped(voltage) + "' / '" + test_text::escaped(resistance) + "' with '" +
               test_text::escaped({&separator, 1}) + "': core \"" + test_text::escaped(core) + "\", model \"" +
               test_text::escaped(exact) + "\"");
  }
  return 0;
}
