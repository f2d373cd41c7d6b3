// voltamp-eval: the calculator's arithmetic without its window, one line of
// input at a time. For tests, benchmarks and checks by hand.
//
//   voltamp-eval [--separator=C]           lines "voltage<TAB>resistance"
//       prints "ok<TAB><result line>" or the error kind the click would raise
//   voltamp-eval --format [--separator=C]  lines of 16 hex digits (a double)
//       prints the number in the general format
//   voltamp-eval --help                    says the above
//
// Input and output are UTF-8; texts reach the calculator in code page 1251.
// A line it cannot read is answered with "BadInput" and a message on
// standard error, and the exit code is 1 at the end.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <clocale>
#endif

#include "calculation/current.h"
#include "numeric/number_to_text.h"
#include "runtime/decimal_separator.h"
#include "runtime/errors.h"
#include "tools/codepage1251.h"

namespace {

struct Options {
  bool format = false;
  std::optional<char> separator;
};

constexpr const char* kUsage = "usage: voltamp-eval [--format] [--separator=C]\n";

constexpr const char* kHelp =
    "\n"
    "The calculator's arithmetic without its window, one line of standard input\n"
    "at a time, in UTF-8; one line of output for each.\n"
    "\n"
    "  (no option)    lines \"voltage<TAB>resistance\": each is answered with\n"
    "                 \"ok<TAB><result>\" or the error kind the click raises\n"
    "                 (EConvertError, EZeroDivide, EInvalidOp, EOverflow)\n"
    "  --format       lines of 16 hex digits, a double's bits: each is answered\n"
    "                 with the number in the general format\n"
    "  --separator=C  the decimal separator (default: the platform's)\n"
    "  --help         this text\n"
    "\n"
    "A line it cannot read is answered with BadInput and a message on standard\n"
    "error, and the exit code is 1 at the end; a bad argument exits with 2.\n";

int usage(const char* problem) {
  std::cerr << "voltamp-eval: " << problem << '\n' << kUsage << "(voltamp-eval --help says more)\n";
  return 2;
}

std::optional<std::uint64_t> parse_hex64(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Returns the output line, or nothing when the input line cannot be read.
std::optional<std::string> evaluate(std::string_view line, char separator, std::string& problem) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) {
    problem = "no tab between voltage and resistance";
    return std::nullopt;
  }
  const auto voltage = codepage1251::from_utf8(line.substr(0, tab));
  const auto resistance = codepage1251::from_utf8(line.substr(tab + 1));
  if (!voltage || !resistance) {
    problem = "not valid UTF-8";
    return std::nullopt;
  }
  try {
    const double current = calculation::compute_current(*voltage, *resistance, separator);
    return "ok\t" + codepage1251::to_utf8(calculation::current_caption(current, separator));
  } catch (const runtime::Exception& error) {
    return std::string(error.class_name());
  }
}

std::optional<std::string> format(std::string_view line, char separator, std::string& problem) {
  const auto bits = parse_hex64(line);
  if (!bits) {
    problem = "expected 16 hex digits";
    return std::nullopt;
  }
  double value = 0;
  std::memcpy(&value, &*bits, sizeof value);
  if (!(value - value == 0)) {
    problem = "not a finite double";
    return std::nullopt;
  }
  return codepage1251::to_utf8(numeric::format_general(value, separator));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Same bytes on every platform: no CR/LF translation.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::setlocale(LC_NUMERIC, "");
#endif
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage << kHelp << std::flush;
      return 0;
    }
    if (arg == "--format") {
      options.format = true;
    } else if (arg.rfind("--separator=", 0) == 0) {
      const auto separator = codepage1251::from_utf8(arg.substr(12));
      if (!separator || separator->size() != 1) return usage("the separator must be one character");
      options.separator = (*separator)[0];
    } else {
      return usage("unknown argument");
    }
  }
  if (!options.separator) runtime::load_decimal_separator();
  const char separator = options.separator.value_or(runtime::decimal_separator());

  std::ios::sync_with_stdio(false);
  bool all_read = true;
  std::string line;
  std::string output;
  for (long number = 1; std::getline(std::cin, line); ++number) {
    // Lines from Windows editors end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string problem;
    const auto result =
        options.format ? format(line, separator, problem) : evaluate(line, separator, problem);
    if (result) {
      output += *result;
    } else {
      output += "BadInput";
      std::cerr << "voltamp-eval: line " << number << ": " << problem << '\n';
      all_read = false;
    }
    output += '\n';
    if (output.size() > (1u << 16)) {
      std::cout << output;
      output.clear();
    }
  }
  std::cout << output << std::flush;
  return all_read ? 0 : 1;
}
