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
  // Both steps at once, as the click reads a field: the same verdict.
  const numeric::StoredParseResult both = numeric::parse_and_store(text, separator);
  if ((both.status == numeric::ParseStatus::invalid) == accepted)
    fuzz::fail("'" + test_text::escaped(text) + "': read and stored, the verdict differs from the model's");
  if (!accepted) return 0;

  // The store of the value just read, and both steps at once: the model's
  // double, or its fault.
  const model::StoreOutcome exact_store = model::store_double(exact.bits);
  const auto check_store = [&](const char* what, bool overflow, std::uint64_t double_bits) {
    const auto store_side = [](bool o, std::uint64_t b) { return o ? std::string("EOverflow") : test_text::hex(b); };
    if (overflow != exact_store.overflow || (!overflow && double_bits != exact_store.bits)) {
      fuzz::fail(what + (" '" + test_text::escaped(text)) + "': core " + store_side(overflow, double_bits) +
                 ", model " + store_side(exact_store.overflow, exact_store.bits));
    }
  };
  const numeric::StoreResult stored = numeric::store_double(core.value);
  check_store("store of", stored.overflow, test_text::bits_of(stored.value));
  check_store("read and store of", both.status == numeric::ParseStatus::overflow, test_text::bits_of(both.value));
  return 0;
}
