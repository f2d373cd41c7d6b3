// Any byte string through the text conversion and the store to double: the
// core must give the model's verdict and bits, and must not crash or trip a
// sanitizer. Input: the separator byte (see separator_from), then the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extended_model.h"
#include "fuzz_support.h"
#include "numeric/extended.h"
#include "numeric/text_to_number.h"
#include "test_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = fuzz::separator_from(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const numeric::ParseResult core = numeric::parse_extended(text, separator);
  const model::ParseOutcome exact = model::parse(text, separator);
  const bool accepted = core.status == numeric::ParseStatus::ok;
  const numeric::ExtendedBits bits = numeric::bits_of(core.value);
  const auto side = [](bool ok, std::uint16_t se, std::uint64_t sig) {
    return ok ? test_text::hex(se, sig) : std::string("rejected");
  };
  if (accepted != exact.accepted ||
      (accepted && (bits.sign_exponent != exact.bits.sign_exponent || bits.significand != exact.bits.significand))) {
    fuzz::fail("'" + test_text::escaped(text) + "' with '" + test_text::escaped({&separator, 1}) + "': core " +
               side(accepted, bits.sign_exponent, bits.significand) + ", model " +
               side(exact.accepted, exact.bits.sign_exponent, exact.bits.significand));
  }
  if (!accepted) return 0;

  const numeric::StoreResult stored = numeric::store_double(core.value);
  const model::StoreOutcome exact_store = model::store_double(exact.bits);
  const std::uint64_t stored_bits = test_text::bits_of(stored.value);
  if (stored.overflow != exact_store.overflow || (!stored.overflow && stored_bits != exact_store.bits)) {
    fuzz::fail("store of '" + test_text::escaped(text) + "': core " +
               (stored.overflow ? std::string("EOverflow") : test_text::hex(stored_bits)) + ", model " +
               (exact_store.overflow ? std::string("EOverflow") : test_text::hex(exact_store.bits)));
  }
  return 0;
}
