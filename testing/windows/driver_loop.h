#pragma once
// The loop every Windows-side driver and reader of the end-to-end tests
// runs: one request a line on standard input, the command's name first and
// its words after it, separated by blanks; one answer a line of JSON on
// standard output. A request that cannot be read as written (an unknown
// command, too few or too many words, a word that is no number of the kind
// asked, hex that is not two digits a byte) is answered with {"error":...}
// like a request that fails, and the loop goes on: only "quit" or the end
// of the input ends a driver. Each driver keeps only its own commands.
#include <windows.h>

#include <charconv>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace driver_protocol {

// A request that cannot be carried out as written; what() says why.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words of one request after its command.
class Arguments {
 public:
  // The words of `line` from its second on; no throw beyond std::bad_alloc.
  explicit Arguments(std::string_view line);

  const std::string& command() const noexcept { return command_; }
  std::size_t size() const noexcept { return words_.size(); }

  // Word k as written. BadRequest when there is none.
  std::string_view word(std::size_t k) const;

  // Word k as a whole decimal number of type Number (a sign only where
  // Number has one). BadRequest when it is not one, or out of Number's range.
  template <class Number>
  Number number(std::size_t k) const {
    const std::string_view text = word(k);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
      throw BadRequest("word " + std::to_string(k + 1) + " is out of range: " + std::string(text));
    if (error != std::errc() || end != text.data() + text.size())
      throw BadRequest("word " + std::to_string(k + 1) + " is not a number: " + std::string(text));
    return value;
  }

  // Word k as number() reads it, or fallback when the request has no word k.
  template <class Number>
  Number number_or(std::size_t k, Number fallback) const {
    return k < size() ? number<Number>(k) : fallback;
  }

  // Word k as a window handle, given as its decimal value. BadRequest as
  // number().
  HWND window(std::size_t k) const;

  // The bytes that word k spells in hex, two digits each; none when the
  // request has no word k (an empty text is spelled by no word). BadRequest
  // for a digit that is not hex or an odd count.
  std::string bytes(std::size_t k) const;

  // The line from word k to its end, as written: a path may hold blanks.
  // BadRequest when there is no word k.
  std::string_view rest(std::size_t k) const;

 private:
  std::string line_;
  std::string command_;
  // Where each word starts in line_, and its length.
  std::vector<std::pair<std::size_t, std::size_t>> words_;
};

// One command of a driver: its name, how many words may follow it (most:
// kAnyWords for no limit) and the answer, one line of JSON. A request with
// another count of words is refused before answer runs, so answer may act
// as soon as it has read its words.
struct Command {
  static constexpr std::size_t kAnyWords = std::numeric_limits<std::size_t>::max();
  std::string name;
  std::size_t least = 0;
  std::size_t most = 0;
  std::function<std::string(const Arguments&)> answer;
};

// text as {"error": text}.
std::string error_json(const std::string& text);

// Answers the requests read from `in` on `out`, each with one line, flushed,
// until a request "quit" or the end of `in`; a line's trailing CR is left
// out. An empty line, a command not in `commands`, a count of words it does
// not take, and an answer that throws (BadRequest or any std::exception) are
// answered with error_json of the request and the reason.
void serve(const std::vector<Command>& commands, std::istream& in, std::ostream& out);

}  // namespace driver_protocol
