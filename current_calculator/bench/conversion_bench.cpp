// conversion-bench: our two conversions beside well-known parsers and
// printers, on one fixed corpus, with the ratios the goals are stated in.
// Run, on one core and with many short repetitions, interleaved, of which
// the ratios take the fastest (on a shared machine, five long ones left the
// ratios of two runs up to 0.1 apart; forty short ones, a few hundredths):
//   taskset -c 1 build/linux/current_calculator/bench/conversion-bench
//     --benchmark_repetitions=40 --benchmark_min_time=0.01
//     --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "numeric/number_to_text.h"
#include "numeric/text_to_number.h"

namespace {

constexpr std::uint32_t kSeed = 20261215;
constexpr std::size_t kCorpusSize = 4096;

// What users type: short values (220, 0.25), long ones of 15 to 17 digits,
// and values with exponents; all with '.' so every parser reads the same.
// The mix takes each kind a third of the time; each kind also has a corpus
// of its own.
enum class TextKind { mixed, short_values, long_values, exponents };

std::vector<std::string> make_texts(TextKind kind) {
  std::mt19937_64 random(kSeed + static_cast<std::uint32_t>(kind) * 1000);
  std::vector<std::string> texts;
  const auto digits = [&](int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + random() % 10);
    if (s[0] == '0') s[0] = '1';
    return s;
  };
  while (texts.size() < kCorpusSize) {
    const std::uint64_t pick = kind == TextKind::mixed ? random() % 3 : static_cast<std::uint64_t>(kind) - 1;
    switch (pick) {
      case 0: {  // short
        std::string s = digits(1 + static_cast<int>(random() % 4));
        if (random() % 2) s = "0." + digits(1 + static_cast<int>(random() % 3));
        texts.push_back(s);
        break;
      }
      case 1: {  // 15 to 17 significant digits
        const int count = 15 + static_cast<int>(random() % 3);
        std::string s = digits(count);
        s.insert(1 + random() % (count - 1), ".");
        texts.push_back(s);
        break;
      }
      default: {  // exponents
        std::string s = digits(1 + static_cast<int>(random() % 6));
        if (s.size() > 1) s.insert(1, ".");
        texts.push_back(s + "e" + (random() % 2 ? "-" : "") +
                        std::to_string(random() % 300));
      }
    }
  }
  return texts;
}

// Results as they come out of a calculation: quotients of such values, and
// a spread of magnitudes.
std::vector<double> make_doubles() {
  std::mt19937_64 random(kSeed + 1);
  std::uniform_real_distribution<double> unit(0.5, 1.0);
  std::vector<double> values;
  while (values.size() < kCorpusSize) {
    switch (random() % 3) {
      case 0:
        values.push_back(static_cast<double>(1 + random() % 1000) / static_cast<double>(1 + random() % 1000));
        break;
      case 1:
        values.push_back(std::ldexp(unit(random), static_cast<int>(random() % 2000) - 1000));
        break;
      default:
        values.push_back(static_cast<double>(random() % 100000) / 100.0);
    }
  }
  return values;
}

const std::vector<std::string>& texts(TextKind kind) {
  static const std::vector<std::string> corpora[] = {make_texts(TextKind::mixed), make_texts(TextKind::short_values),
                                                     make_texts(TextKind::long_values),
                                                     make_texts(TextKind::exponents)};
  return corpora[static_cast<int>(kind)];
}
const std::vector<double>& doubles() {
  static const std::vector<double> corpus = make_doubles();
  return corpus;
}

// state.range(0) is the TextKind.
template <typename Parse>
void run_parse(benchmark::State& state, Parse parse) {
  const auto& corpus = texts(static_cast<TextKind>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& text : corpus) benchmark::DoNotOptimize(parse(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}

template <typename Print>
void run_print(benchmark::State& state, Print print) {
  const auto& corpus = doubles();
  char buffer[numeric::kGeneralFormatBufferSize];
  for (auto _ : state) {
    for (double value : corpus) {
      benchmark::DoNotOptimize(print(value, buffer));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}

// Text to the double the calculation divides, as the peers give a double.
void Parse_Ours(benchmark::State& state) {
  run_parse(state, [](const std::string& t) { return numeric::parse_and_store(t, '.').value; });
}
void Parse_Strtold(benchmark::State& state) {
  run_parse(state, [](const std::string& t) { return std::strtold(t.c_str(), nullptr); });
}
void Parse_FastFloat(benchmark::State& state) {
  run_parse(state, [](const std::string& t) {
    double value = 0;
    fast_float::from_chars(t.data(), t.data() + t.size(), value);
    return value;
  });
}
void Parse_StdFromChars(benchmark::State& state) {
  run_parse(state, [](const std::string& t) {
    double value = 0;
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
  });
}

void Print_Ours(benchmark::State& state) {
  run_print(state, [](double v, char* out) { return numeric::format_general(v, '.', out); });
}
void Print_SnprintfLg(benchmark::State& state) {
  run_print(state, [](double v, char* out) {
    return std::snprintf(out, numeric::kGeneralFormatBufferSize, "%.15Lg", static_cast<long double>(v));
  });
}
void Print_Fmt(benchmark::State& state) {
  run_print(state, [](double v, char* out) { return fmt::format_to(out, "{}", v) - out; });
}
void Print_StdToChars(benchmark::State& state) {
  run_print(state, [](double v, char* out) { return std::to_chars(out, out + numeric::kGeneralFormatBufferSize, v).ptr - out; });
}

// Each parser on the mix (0), then on short values (1), 15 to 17 digits (2)
// and exponents (3).
BENCHMARK(Parse_Ours)->DenseRange(0, 3);
BENCHMARK(Parse_Strtold)->Arg(0);
BENCHMARK(Parse_FastFloat)->DenseRange(0, 3);
BENCHMARK(Parse_StdFromChars)->Arg(0);
BENCHMARK(Print_Ours);
BENCHMARK(Print_SnprintfLg);
BENCHMARK(Print_Fmt);
BENCHMARK(Print_StdToChars);

// Keeps nanoseconds per number of every run, the least of its repetitions,
// for the ratios at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      // CPU time of the benchmark's thread: the machines it runs on are
      // shared, and time spent waiting for a core is nobody's speed. The
      // least of the repetitions is the one least disturbed.
      const double per_number =
          run.cpu_accumulated_time * 1e9 / static_cast<double>(run.iterations) / kCorpusSize;
      const auto [entry, added] = ns_.emplace(run.benchmark_name(), per_number);
      if (!added && per_number < entry->second) entry->second = per_number;
    }
  }
  double ns(const std::string& name) const {
    const auto found = ns_.find(name);
    return found == ns_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* name, const char* ours, const char* other) {
    const double a = reporter.ns(ours), b = reporter.ns(other);
    if (a > 0 && b > 0) std::printf("  %-46s %6.2fx\n", name, b / a);
  };
  std::printf("\nCPU ns per number: text to number %.1f, number to text %.1f\n", reporter.ns("Parse_Ours/0"),
              reporter.ns("Print_Ours"));
  std::printf("speed of ours relative to (above 1: ours is faster)\n");
  ratio("text to number vs fast_float (goal >= 1)", "Parse_Ours/0", "Parse_FastFloat/0");
  ratio("  short values (220, 0.25) (goal >= 1)", "Parse_Ours/1", "Parse_FastFloat/1");
  ratio("  15 to 17 digits (goal >= 1)", "Parse_Ours/2", "Parse_FastFloat/2");
  ratio("  with exponents (goal >= 1)", "Parse_Ours/3", "Parse_FastFloat/3");
  ratio("text to number vs std::from_chars", "Parse_Ours/0", "Parse_StdFromChars/0");
  ratio("text to number vs strtold (goal >= 3)", "Parse_Ours/0", "Parse_Strtold/0");
  ratio("number to text vs std::to_chars (goal >= 1.3)", "Print_Ours", "Print_StdToChars");
  ratio("number to text vs fmt {}", "Print_Ours", "Print_Fmt");
  ratio("number to text vs snprintf %.15Lg (goal >= 5)", "Print_Ours", "Print_SnprintfLg");
  benchmark::Shutdown();
  return 0;
}
