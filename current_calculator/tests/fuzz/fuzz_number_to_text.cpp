// Any finite double through the general format: the core must write the
// model's text, and the text must read back as a number under the same
// separator (a result can always be typed in again). Input: up to 8 bytes of
// the double's bit pattern (little-endian), then the separator byte.

#include <cstddef>
#include <cstdint>
#include <string>

#include "extended_model.h"
#include "fuzz_support.h"
#include "numeric/number_to_text.h"
#include "numeric/text_to_number.h"
#include "test_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) bits |= std::uint64_t{data[i]} << (8 * i);
  if (((bits >> 52) & 0x7FF) == 0x7FF) return 0;  // the calculator never formats these
  const char separator = size > 8 ? fuzz::separator_from(data[8]) : ',';

  const std::string core = numeric::format_general(test_text::as_double(bits), separator);
  const std::string exact = model::format_general(bits, separator);
  if (core != exact) {
    fuzz::fail(test_text::hex(bits) + " with '" + test_text::escaped({&separator, 1}) + "': core \"" +
               test_text::escaped(core) + "\", model \"" + test_text::escaped(exact) + "\"");
  }
  if (core.size() > numeric::kGeneralFormatMaxLength) fuzz::fail(test_text::hex(bits) + ": longer than its buffer");
  if (numeric::parse_extended(core, separator).status != numeric::ParseStatus::ok) {
    fuzz::fail(test_text::hex(bits) + ": \"" + test_text::escaped(core) + "\" does not read back");
  }
  return 0;
}
