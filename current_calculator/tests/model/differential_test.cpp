// The numeric core against the exact model, bit for bit and character for
// character: the text conversion, the store to double, the division, the
// number format and the whole click.
//
// VOLTAMP_MODEL_SEED repeats a run (each test prints its seed);
// VOLTAMP_MODEL_COUNT sets the inputs of each random test (default 100000,
// or VOLTAMP_MODEL_DEFAULT_COUNT, which the long run sets). The two tests
// aimed at rounding edges take a tenth of it, at least 1000. The golden rows
// are the committed ones.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "core_click.h"
#include "extended_model.h"
#include "golden_model.h"
#include "golden_rows.h"
#include "input_generators.h"
#include "numeric/division.h"
#include "numeric/extended.h"
#include "numeric/number_to_text.h"
#include "numeric/text_to_number.h"
#include "test_text.h"

namespace {

std::uint64_t environment_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 0);
}

std::uint64_t base_seed() {
  static const std::uint64_t seed =
      environment_number("VOLTAMP_MODEL_SEED", (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}());
  return seed;
}

std::uint64_t input_count() {
  static const std::uint64_t count =
      environment_number("VOLTAMP_MODEL_COUNT", environment_number("VOLTAMP_MODEL_DEFAULT_COUNT", 100000));
  return count;
}

// One stream per test, all derived from the one printed seed.
inputs::Random stream_for(std::uint64_t salt) {
  std::printf("[ seed     ] VOLTAMP_MODEL_SEED=%llu (%llu inputs)\n", static_cast<unsigned long long>(base_seed()),
              static_cast<unsigned long long>(input_count()));
  return inputs::Random(base_seed() ^ (salt * 0x9E3779B97F4A7C15u));
}

using test_text::as_double;
using test_text::bits_of;
using test_text::division_name;
using test_text::hex;

// Counts disagreements, shows the first few in full and fails the test once.
class Mismatches {
 public:
  explicit Mismatches(const char* what) : what_(what), start_(std::chrono::steady_clock::now()) {}

  void add(const std::string& details) {
    if (++count_ <= kShown) ADD_FAILURE() << what_ << " (seed " << base_seed() << "): " << details;
  }

  // Prints the run's figures and fails when anything disagreed.
  void finish(std::uint64_t inputs, const std::string& figures) const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::printf("[ figures  ] %s: %llu inputs, %s, %llu mismatches, %.1f s\n", what_,
                static_cast<unsigned long long>(inputs), figures.c_str(),
                static_cast<unsigned long long>(count_), seconds);
    EXPECT_EQ(count_, 0u) << what_ << ": " << count_ << " of " << inputs << " inputs disagree with the model";
  }

 private:
  static constexpr std::uint64_t kShown = 10;
  const char* what_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t count_ = 0;
};

char random_separator(inputs::Random& random) { return random.percent(50) ? ',' : '.'; }

// Every eighth input comes from the prime-stride sweep.
bool sweep_turn(std::uint64_t i) { return i % 8 == 7; }

std::string parse_side(bool accepted, std::uint16_t sign_exponent, std::uint64_t significand) {
  return accepted ? hex(sign_exponent, significand) : std::string("rejected");
}

std::string store_side(bool overflow, std::uint64_t bits) { return overflow ? "EOverflow" : hex(bits); }

// Both overflow, or neither does and the doubles have the same bits.
bool same_store(const numeric::StoreResult& core, const model::StoreOutcome& exact) {
  return core.overflow == exact.overflow && (exact.overflow || bits_of(core.value) == exact.bits);
}

std::string store_sides(const numeric::StoreResult& core, const model::StoreOutcome& exact) {
  return ": core " + store_side(core.overflow, bits_of(core.value)) + ", model " +
         store_side(exact.overflow, exact.bits);
}

#if defined(__SIZEOF_INT128__)
// A text the integer path takes, with digits, and the one product that
// stands for both its steps.
struct OneProductCase {
  numeric::detail::Form form;
  int k;
  numeric::detail::ProductBits product;
};
std::optional<OneProductCase> one_product_case(const std::string& text, char separator) {
  const numeric::detail::Form form = numeric::detail::scan(text, separator);
  const std::int64_t k = form.exponent - form.fraction_digits;
  if (!numeric::detail::on_integer_path(form, k) || form.low_digits == 0) return std::nullopt;
  return OneProductCase{form, static_cast<int>(k), numeric::detail::one_product(form.low_digits, static_cast<int>(k))};
}
#endif

// Reads a text both ways the core offers, the rules' steps and the click's
// integer path, and holds each against the model.
struct TextCounts {
  std::uint64_t accepted = 0;
  std::uint64_t overflowed = 0;
};
void check_text(const std::string& text, char separator, Mismatches& mismatches, TextCounts& counts) {
  const numeric::ParseResult core = numeric::parse_extended(text, separator);
  const model::ParseOutcome exact = model::parse(text, separator);
  const numeric::ExtendedBits core_bits = numeric::bits_of(core.value);
  const bool core_accepted = core.status == numeric::ParseStatus::ok;
  if (core_accepted != exact.accepted ||
      (exact.accepted &&
       (core_bits.significand != exact.bits.significand || core_bits.sign_exponent != exact.bits.sign_exponent))) {
    mismatches.add("'" + test_text::escaped(text) + "' with '" + separator + "': core " +
                   parse_side(core_accepted, core_bits.sign_exponent, core_bits.significand) + ", model " +
                   parse_side(exact.accepted, exact.bits.sign_exponent, exact.bits.significand));
    return;
  }
  // The integer path's value before its store, every step of it at the
  // extended format's 64 bits, where the store's rounding would hide most of
  // a step's error.
  numeric::ExtendedBits integer{};
  if (numeric::detail::integer_path_value(text, separator, integer) &&
      (integer.significand != exact.bits.significand || integer.sign_exponent != exact.bits.sign_exponent)) {
    mismatches.add("'" + test_text::escaped(text) + "' with '" + separator + "' on the integer path: core " +
                   hex(integer.sign_exponent, integer.significand) + ", model " +
                   hex(exact.bits.sign_exponent, exact.bits.significand));
  }
#if defined(__SIZEOF_INT128__)
  // The one product that stands for both steps must lie where its proof
  // puts it: the steps' value 2 units of its last bit below it to 5 above.
  // Nearer the limits than that, the rounding it decides could be wrong.
  if (const std::optional<OneProductCase> one = one_product_case(text, separator)) {
    const numeric::detail::ProductBits& product = one->product;
    // The two binary exponents, then the two values in half units of the
    // product's last bit.
    const int apart = ((integer.sign_exponent & 0x7FFF) - 16383) - product.exponent;
    bool where_proven = apart >= -1 && apart <= 1;
    if (where_proven) {
      __extension__ using Signed = __int128;
      const Signed difference = (Signed{integer.significand} << (1 + apart)) - 2 * Signed{product.bits};
      where_proven = difference >= -4 && difference <= 10;
    }
    if (!where_proven) {
      mismatches.add("'" + test_text::escaped(text) + "' with '" + separator + "': one product " +
                     hex(static_cast<std::uint16_t>(product.exponent + 16383), product.bits) + ", steps " +
                     hex(integer.sign_exponent & 0x7FFF, integer.significand));
    }
  }
#endif
  // Both steps at once, as the click reads a field.
  const numeric::StoredParseResult both = numeric::parse_and_store(text, separator);
  if (!exact.accepted) {
    if (both.status != numeric::ParseStatus::invalid)
      mismatches.add("'" + test_text::escaped(text) + "' read and stored: accepted, model rejects");
    return;
  }
  ++counts.accepted;
  // The store that follows in the click, on the value just read.
  const numeric::StoreResult stored = numeric::store_double(core.value);
  const model::StoreOutcome exact_store = model::store_double(exact.bits);
  counts.overflowed += exact_store.overflow;
  if (!same_store(stored, exact_store)) {
    mismatches.add("store of '" + test_text::escaped(text) + "' = " +
                   hex(exact.bits.sign_exponent, exact.bits.significand) + store_sides(stored, exact_store));
  }
  const numeric::StoreResult both_stored{both.value, both.status == numeric::ParseStatus::overflow};
  if (both.status == numeric::ParseStatus::invalid || !same_store(both_stored, exact_store)) {
    mismatches.add("'" + test_text::escaped(text) + "' read and stored" +
                   (both.status == numeric::ParseStatus::invalid ? std::string(": rejected")
                                                                 : store_sides(both_stored, exact_store)));
  }
}

TEST(Differential, TextToNumberAndStore) {
  inputs::Random random = stream_for(1);
  Mismatches mismatches("text to number");
  TextCounts counts;
  for (std::uint64_t i = 0; i < input_count(); ++i) {
    const char separator = random_separator(random);
    const std::string text =
        sweep_turn(i) ? inputs::swept_text(i / 8, separator) : inputs::random_text(random, separator);
    check_text(text, separator, mismatches, counts);
  }
  mismatches.finish(input_count(), std::to_string(counts.accepted) + " accepted, " +
                                       std::to_string(counts.overflowed) + " of them beyond double");
}

// Where the division of an aimed text lies: the 64 bits below its
// quotient's last place, from the text's 19 digits a (as the conversion takes
// them) and k = −n or −32j, with the table entry the model holds.
std::uint64_t quotient_fraction_word(const std::string& text, char separator) {
  std::string digits;
  std::int64_t fraction = 0;
  bool in_fraction = false;
  std::size_t at = 0;
  for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
    if (text[at] == separator) {
      in_fraction = true;
    } else if (text[at] >= '0' && text[at] <= '9') {
      digits += text[at];
      fraction += in_fraction;
    }
  }
  const std::int64_t x = at < text.size() ? std::stoll(text.substr(at + 1)) : 0;
  const auto magnitude = static_cast<int>(fraction - x);
  const model::ExtendedBits power = magnitude % 32 != 0 ? model::power_of_ten_unit(magnitude % 32)
                                                         : model::power_of_ten_thirty_two(magnitude / 32);
  const mpz_class a(digits);
  mpz_class d;
  mpz_import(d.get_mpz_t(), 1, 1, sizeof power.significand, 0, 0, &power.significand);
  const mpz_class dividend = a << static_cast<mp_bitcnt_t>(a < d ? 128 : 127);
  const mpz_class fraction_bits = (dividend / d) % (mpz_class(1) << 64);
  return std::stoull(fraction_bits.get_str(16), nullptr, 16);
}

// Texts whose division lands within a few units of a whole quotient or of
// halfway, on both sides, for every entry of the tables that is not exact:
// where the rounding of the quotient turns on its last bits, and where any
// shortcut that rounds an estimate of the quotient would go wrong first.
TEST(Differential, DivisionRoundingEdges) {
  inputs::Random random = stream_for(6);
  Mismatches mismatches("division rounding edges");
  TextCounts counts;
  std::uint64_t near_whole = 0, near_half = 0;
  const std::uint64_t count = std::max<std::uint64_t>(input_count() / 10, 1000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const char separator = random_separator(random);
    const std::string text = inputs::reciprocal_division_edge(random, separator);
    check_text(text, separator, mismatches, counts);
    const std::uint64_t w = quotient_fraction_word(text, separator);
    near_whole += w < 8 || w > ~std::uint64_t{0} - 8;
    near_half += (w > (std::uint64_t{1} << 63) - 8) && (w < (std::uint64_t{1} << 63) + 8);
  }
  EXPECT_GT(near_whole, count / 10) << "the aimed texts miss whole quotients";
  EXPECT_GT(near_half, count / 10) << "the aimed texts miss halfway";
  mismatches.finish(count, std::to_string(near_whole) + " within 8 units of a whole quotient, " +
                               std::to_string(near_half) + " of halfway");
}

#if defined(__SIZEOF_INT128__)
// Where the one products of aimed texts lie: by the 11 bits below the
// double's last (0x3FA, 0x3FB to 0x402, 0x403) where the binade is one it
// takes, and by the double's biased exponent (1, 2, 2044, 2045); and how
// many it decided.
struct OneProductCounts {
  std::uint64_t below_undecided = 0, undecided = 0, above_undecided = 0, decided = 0;
  std::uint64_t binades[4] = {};

  void add(const std::string& text, char separator) {
    const std::optional<OneProductCase> one = one_product_case(text, separator);
    if (!one) return;
    const int biased = one->product.exponent + 1023;
    binades[0] += biased == 1;
    binades[1] += biased == 2;
    binades[2] += biased == 2044;
    binades[3] += biased == 2045;
    double value = 0;
    decided += numeric::detail::store_in_one_product(one->form.low_digits, one->k, one->form.negative, value);
    if (biased < 2 || biased > 2044) return;
    const std::uint64_t low = one->product.bits & 0x7FF;
    below_undecided += low == 0x3FA;
    undecided += low >= 0x3FB && low <= 0x402;
    above_undecided += low == 0x403;
  }
};

// Texts the one product of the conversion's integer path may not decide,
// on both sides of each of its limits: the 64 bits of the product within
// a few units of halfway between two doubles, and the binades where it
// leaves the store to the steps.
TEST(Differential, OneProductRoundingEdges) {
  inputs::Random random = stream_for(7);
  Mismatches mismatches("one product rounding edges");
  TextCounts counts;
  const std::uint64_t count = std::max<std::uint64_t>(input_count() / 10, 1000);
  OneProductCounts where;
  for (std::uint64_t i = 0; i < count; ++i) {
    const char separator = random_separator(random);
    const std::string text = inputs::one_product_edge(random, separator);
    check_text(text, separator, mismatches, counts);
    where.add(text, separator);
  }
  EXPECT_GT(where.below_undecided, count / 500) << "the aimed texts miss the last decided product below halfway";
  EXPECT_GT(where.undecided, count / 50) << "the aimed texts miss the undecided products";
  EXPECT_GT(where.above_undecided, count / 500) << "the aimed texts miss the first decided product above halfway";
  EXPECT_GT(where.decided, count / 4) << "the one product decides too few of the aimed texts";
  for (const std::uint64_t in_binade : where.binades) EXPECT_GT(in_binade, count / 100) << "the aimed texts miss a binade";
  mismatches.finish(count, std::to_string(where.undecided) + " undecided, " + std::to_string(where.below_undecided) +
                               " and " + std::to_string(where.above_undecided) + " decided next to them");
}
#endif

TEST(Differential, StoreToDouble) {
  inputs::Random random = stream_for(2);
  Mismatches mismatches("store to double");
  std::uint64_t overflowed = 0;
  std::uint64_t subnormal = 0;
  for (std::uint64_t i = 0; i < input_count(); ++i) {
    const model::ExtendedBits x = inputs::random_extended_for_store(random);
    const numeric::StoreResult core = numeric::store_double(numeric::from_bits({x.significand, x.sign_exponent}));
    const model::StoreOutcome exact = model::store_double(x);
    overflowed += exact.overflow;
    subnormal += !exact.overflow && ((exact.bits >> 52) & 0x7FF) == 0 && (exact.bits << 1) != 0;
    if (!same_store(core, exact)) mismatches.add(hex(x.sign_exponent, x.significand) + store_sides(core, exact));
  }
  mismatches.finish(input_count(), std::to_string(overflowed) + " overflow, " + std::to_string(subnormal) +
                                       " subnormal");
}

TEST(Differential, Division) {
  inputs::Random random = stream_for(3);
  Mismatches mismatches("division");
  std::uint64_t faults = 0;
  for (std::uint64_t i = 0; i < input_count(); ++i) {
    const auto [dividend, divisor] = sweep_turn(i) ? std::pair{inputs::swept_double(i / 8), inputs::swept_double(i)}
                                                   : inputs::random_division(random);
    const numeric::DivisionResult core = numeric::divide(as_double(dividend), as_double(divisor));
    const model::DivisionOutcome exact = model::divide_doubles(dividend, divisor);
    const std::string core_side = std::string(division_name(core.status)) + " " + hex(bits_of(core.quotient));
    const std::string model_side = std::string(division_name(exact.status)) + " " + hex(exact.bits);
    faults += exact.status != model::DivisionStatus::ok;
    if (std::string(division_name(core.status)) != division_name(exact.status) ||
        (exact.status == model::DivisionStatus::ok && bits_of(core.quotient) != exact.bits)) {
      mismatches.add(hex(dividend) + " / " + hex(divisor) + ": core " + core_side + ", model " + model_side);
    }
  }
  mismatches.finish(input_count(), std::to_string(faults) + " faults");
}

TEST(Differential, NumberToText) {
  inputs::Random random = stream_for(4);
  Mismatches mismatches("number to text");
  std::uint64_t scientific = 0;
  for (std::uint64_t i = 0; i < input_count(); ++i) {
    const char separator = random_separator(random);
    const std::uint64_t bits = sweep_turn(i) ? inputs::swept_double(i / 8) : inputs::random_double(random);
    const std::string core = numeric::format_general(as_double(bits), separator);
    const std::string exact = model::format_general(bits, separator);
    scientific += exact.find('E') != std::string::npos;
    if (core != exact) mismatches.add(hex(bits) + ": core \"" + core + "\", model \"" + exact + "\"");
  }
  mismatches.finish(input_count(), std::to_string(scientific) + " in scientific notation");
}

TEST(Differential, WholeCalculation) {
  inputs::Random random = stream_for(5);
  Mismatches mismatches("calculation");
  std::uint64_t results = 0;
  for (std::uint64_t i = 0; i < input_count(); ++i) {
    const char separator = random_separator(random);
    const auto [voltage, resistance] = inputs::random_click(random, separator);
    const std::string core = core_click::answer(voltage, resistance, separator);
    const model::CalculationOutcome outcome = model::calculate(voltage, resistance, separator);
    const std::string exact = model::click_answer(outcome);
    results += outcome.kind == model::Outcome::ok;
    if (core != exact) {
      mismatches.add("'" + test_text::escaped(voltage) + "' / '" + test_text::escaped(resistance) + "' with '" +
                     separator + "': core \"" + test_text::escaped(core) + "\", model \"" +
                     test_text::escaped(exact) + "\"");
    }
  }
  mismatches.finish(input_count(), std::to_string(results) + " with a result");
}

std::string control_word_text(std::uint16_t cw) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", cw);
  return text;
}

// The same clicks with the x87 settings another library of the process may
// have left in force: single precision as Direct3D 9 sets it, 32-bit
// Windows' double precision, and each rounding direction (all faults masked:
// the program's own settings keep the denormal fault masked too). The click
// computes under its own settings, so the answers are the model's, and it
// gives the caller's settings back.
TEST(Differential, WholeCalculationUnderForeignControlWords) {
  inputs::Random random = stream_for(6);
  Mismatches mismatches("calculation under foreign control words");
  constexpr std::uint16_t kForeign[] = {0x007F, 0x027F, 0x077F, 0x0B7F, 0x0C7F, 0x0E7F};
  const std::uint16_t own = numeric::read_control_word();
  std::uint64_t results = 0;
  for (std::uint64_t i = 0; i < input_count(); ++i) {
    const char separator = random_separator(random);
    const auto [voltage, resistance] = inputs::random_click(random, separator);
    const std::uint16_t foreign = kForeign[random.index(std::size(kForeign))];
    numeric::load_control_word(foreign);
    const std::string core = core_click::answer(voltage, resistance, separator);
    const std::uint16_t after = numeric::read_control_word();
    numeric::load_control_word(own);
    const model::CalculationOutcome outcome = model::calculate(voltage, resistance, separator);
    const std::string exact = model::click_answer(outcome);
    results += outcome.kind == model::Outcome::ok;
    if (core != exact || after != foreign) {
      mismatches.add("'" + test_text::escaped(voltage) + "' / '" + test_text::escaped(resistance) + "' with '" +
                     separator + "' under " + control_word_text(foreign) + ": core \"" + test_text::escaped(core) +
                     "\" leaving " + control_word_text(after) + ", model \"" + test_text::escaped(exact) + "\"");
    }
  }
  mismatches.finish(input_count(), std::to_string(results) + " with a result");
}

// The committed golden rows, which the Windows build replays, must still be
// the model's answers.
TEST(Differential, GoldenRowsAreTheModels) {
  std::ifstream file = golden::open_rows();
  ASSERT_TRUE(file) << "golden_rows.txt not found";
  Mismatches mismatches("golden rows");
  std::uint64_t rows = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = golden::fields(line);
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) inputs.push_back(golden::unescape(fields[i]));
    ++rows;
    const std::string exact = golden::model_answer(inputs);
    if (exact != golden::unescape(fields.back())) {
      mismatches.add(line + "\n  model now: " + test_text::escaped(exact));
    }
  }
  mismatches.finish(rows, "rows of golden_rows.txt");
}

}  // namespace
