// Writes golden_rows.txt: rows of inputs from the differential tests'
// generators with the exact model's answers. Regenerate, from the source
// folder, with: <build>/current_calculator/tests/model/golden_writer
// current_calculator/tests/model/golden_rows.txt

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "golden_model.h"
#include "golden_rows.h"
#include "input_generators.h"
#include "test_text.h"

namespace {

constexpr std::uint64_t kSeed = 20240601;
constexpr int kRowsPerKind = 1500;
constexpr int kEdgeRows = 500;
constexpr std::size_t kLongestText = 80;  // keeps the file small

char separator(inputs::Random& random) { return random.percent(50) ? ',' : '.'; }

void write(std::ofstream& out, const std::vector<std::string>& inputs) {
  std::string line = inputs[0];
  for (std::size_t i = 1; i < inputs.size(); ++i) line += "\t" + test_text::escaped(inputs[i]);
  out << line << "\t" << test_text::escaped(golden::model_answer(inputs)) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s golden_rows.txt\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "# Computed by the exact model (golden_writer, seed " << kSeed << "); see golden_rows.h.\n";
  inputs::Random random(kSeed);
  for (int written = 0; written < kRowsPerKind;) {
    const char sep = separator(random);
    const std::string text = inputs::random_text(random, sep);
    if (text.size() > kLongestText) continue;
    write(out, {"parse", std::string(1, sep), text});
    ++written;
  }
  for (int i = 0; i < kRowsPerKind; ++i) {
    const auto [dividend, divisor] = inputs::random_division(random);
    write(out, {"divide", test_text::hex(dividend), test_text::hex(divisor)});
  }
  for (int i = 0; i < kRowsPerKind; ++i) {
    const char sep = separator(random);
    write(out, {"format", std::string(1, sep), test_text::hex(inputs::random_double(random))});
  }
  for (int written = 0; written < kRowsPerKind;) {
    const char sep = separator(random);
    const auto [voltage, resistance] = inputs::random_click(random, sep);
    if (voltage.size() > kLongestText || resistance.size() > kLongestText) continue;
    write(out, {"click", std::string(1, sep), voltage, resistance});
    ++written;
  }
  // Texts aimed at the integer path's division, from a stream of their own,
  // so that the rows above stay as they were.
  inputs::Random edges(kSeed + 1);
  for (int i = 0; i < kEdgeRows; ++i) {
    const char sep = separator(edges);
    write(out, {"parse", std::string(1, sep), inputs::reciprocal_division_edge(edges, sep)});
  }
  // And at the limits of the integer path's one product, from a third.
  inputs::Random one_product(kSeed + 2);
  for (int i = 0; i < kEdgeRows; ++i) {
    const char sep = separator(one_product);
    write(out, {"parse", std::string(1, sep), inputs::one_product_edge(one_product, sep)});
  }
  return out ? 0 : 1;
}
