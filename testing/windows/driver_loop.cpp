/*
 * Splits each input line into words, finds the command by name, checks the word count and runs its
 * handler, writing one reply per line. Failures travel as exceptions: the readers of words throw
 * BadRequest, answer() turns that into an error naming the request, and serve() catches what
 * escapes it. Words count from 0 in the code but from 1 in messages.
 */
#include "driver_loop.h"

#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>

#include "driver_protocol.h"

namespace driver_protocol {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string words(std::size_t count) { return std::to_string(count) + (count == 1 ? " word" : " words"); }

// What a command takes, for the answer to a request with another count.
std::string takes(const Command& command) {
  // The noun follows the upper bound: 0 and 1 give "0 to 1 word".
  if (command.least == command.most) return words(command.least);
  if (command.most == Command::kAnyWords) return "at least " + words(command.least);
  return std::to_string(command.least) + " to " + words(command.most);
}

std::string answer(const std::vector<Command>& commands, const std::string& line) {
  const Arguments arguments(line);
  if (arguments.command().empty()) return error_json("an empty request");
  for (const Command& command : commands) {
    // Names match exactly, case included, and the first match in the table wins.
    if (command.name != arguments.command()) continue;
    if (arguments.size() < command.least || arguments.size() > command.most)
      return error_json(line + ": " + command.name + " takes " + takes(command) + ", not " +
                        std::to_string(arguments.size()));
    try {
      return command.answer(arguments);
    } catch (const std::exception& e) {
      return error_json(line + ": " + e.what());
    }
  }
  return error_json(line + ": unknown command " + arguments.command());
}

}  // namespace

// Words are kept as offsets into the object's own copy of the line, so copying or moving it leaves
// them valid. "\t int \t 7 " gives (2,3) and (8,1); the first becomes the command.
Arguments::Arguments(std::string_view line) : line_(line) {
  std::size_t at = 0;
  while (true) {
    while (at < line_.size() && blank(line_[at])) ++at;
    if (at == line_.size()) break;
    const std::size_t start = at;
    while (at < line_.size() && !blank(line_[at])) ++at;
    words_.emplace_back(start, at - start);
  }
  // The first word is the command's name, the rest its words.
  if (!words_.empty()) {
    command_ = line_.substr(words_.front().first, words_.front().second);
    words_.erase(words_.begin());
  }
}

// The view points into line_, so it must not outlive this object.
std::string_view Arguments::word(std::size_t k) const {
  if (k >= words_.size()) throw BadRequest("no word " + std::to_string(k + 1));
  return std::string_view(line_).substr(words_[k].first, words_[k].second);
}

HWND Arguments::window(std::size_t k) const {
  return reinterpret_cast<HWND>(number<std::uintptr_t>(k));
}

std::string Arguments::bytes(std::size_t k) const {
  if (k >= words_.size()) return {};
  const std::string_view hex = word(k);
  // An even length also keeps hex[i + 1] below in range.
  if (hex.size() % 2 != 0) throw BadRequest("word " + std::to_string(k + 1) + " has an odd count of hex digits");
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) throw BadRequest("word " + std::to_string(k + 1) + " is not hex: " + std::string(hex));
    // "48" gives 4 * 16 + 8 = 72, the letter H.
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

std::string_view Arguments::rest(std::size_t k) const {
  // Called only for its throw, which guards the index below.
  word(k);
  return std::string_view(line_).substr(words_[k].first);
}

std::string error_json(const std::string& text) { return "{\"error\":" + quoted(text) + "}"; }

void serve(const std::vector<Command>& commands, std::istream& in, std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the bare line ends the loop; "quit" with blanks around it goes to answer() like any
    // request.
    if (line == "quit") break;
    std::string reply;
    try {
      reply = answer(commands, line);
    } catch (const std::exception& e) {  // no memory for the answer, say
      reply = error_json(e.what());
    }
    // Flushed each time, so a client that waits for this reply before sending more is not left
    // hanging.
    out << reply << '\n' << std::flush;
  }
}

}  // namespace driver_protocol
