// The core against rows the exact model computed on Linux (golden_rows.txt):
// the same test runs in every build, so the Windows build under Wine shows
// that MinGW and Wine give the same bits, without GMP.

#include "golden_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core_click.h"
#include "numeric/division.h"
#include "numeric/extended.h"
#include "numeric/number_to_text.h"
#include "numeric/text_to_number.h"
#include "test_text.h"

namespace {

using test_text::as_double;
using test_text::bits_of;

std::string core_answer(const std::vector<std::string>& inputs) {
  const std::string& kind = inputs.at(0);
  if (kind == "parse") {
    const numeric::ParseResult parsed = numeric::parse_extended(inputs.at(2), inputs.at(1).at(0));
    // Both steps at once, as the click reads a field: the same double or fault.
    const numeric::StoredParseResult both = numeric::parse_and_store(inputs.at(2), inputs.at(1).at(0));
    const bool both_accepted = both.status != numeric::ParseStatus::invalid;
    if (parsed.status != numeric::ParseStatus::ok)
      return both_accepted ? "accepted by parse_and_store" : "rejected";
    const numeric::ExtendedBits bits = numeric::bits_of(parsed.value);
    const numeric::StoreResult stored = numeric::store_double(parsed.value);
    const std::string answer =
        golden::parse_answer(bits.sign_exponent, bits.significand, stored.overflow, bits_of(stored.value));
    const std::string both_answer = golden::parse_answer(
        bits.sign_exponent, bits.significand, both.status == numeric::ParseStatus::overflow, bits_of(both.value));
    if (!both_accepted || both_answer != answer) return answer + ", parse_and_store: " + both_answer;
    // The integer path's value before its store, which the store's rounding
    // would mostly hide.
    numeric::ExtendedBits integer{};
    if (numeric::detail::integer_path_value(inputs.at(2), inputs.at(1).at(0), integer) &&
        (integer.significand != bits.significand || integer.sign_exponent != bits.sign_exponent))
      return answer + ", integer path: " + test_text::hex(integer.sign_exponent, integer.significand);
    return answer;
  }
  if (kind == "divide") {
    const numeric::DivisionResult quotient =
        numeric::divide(as_double(golden::bits_from_hex(inputs.at(1))), as_double(golden::bits_from_hex(inputs.at(2))));
    return golden::divide_answer(quotient.status, bits_of(quotient.quotient));
  }
  if (kind == "format") {
    return numeric::format_general(as_double(golden::bits_from_hex(inputs.at(2))), inputs.at(1).at(0));
  }
  if (kind == "click") return core_click::answer(inputs.at(2), inputs.at(3), inputs.at(1).at(0));
  return "unknown kind " + kind;
}

TEST(GoldenRows, CoreGivesTheModelsAnswers) {
  std::ifstream file = golden::open_rows();
  ASSERT_TRUE(file) << "golden_rows.txt not found";
  std::map<std::string, int> rows;
  int mismatches = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = golden::fields(line);
    ASSERT_GE(fields.size(), 3u) << line;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) inputs.push_back(golden::unescape(fields[i]));
    const std::string expected = golden::unescape(fields.back());
    const std::string actual = core_answer(inputs);
    ++rows[inputs[0]];
    if (actual != expected && ++mismatches <= 10) {
      ADD_FAILURE() << line << "\n  core: " << test_text::escaped(actual)
                    << "\n  model: " << test_text::escaped(expected);
    }
  }
  std::printf("[ figures  ] golden rows: %d parse, %d divide, %d format, %d click, %d mismatches\n",
              rows["parse"], rows["divide"], rows["format"], rows["click"], mismatches);
  EXPECT_EQ(mismatches, 0);
  for (const char* kind : {"parse", "divide", "format", "click"}) EXPECT_GT(rows[kind], 0) << kind;
}

}  // namespace
