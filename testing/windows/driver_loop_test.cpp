// The drivers' loop with a driver of its own: every request of a session is
// answered by one line, in order, and a request the loop cannot carry out
// is answered with an error and leaves the loop serving the next one.

#include "driver_loop.h"
#include "driver_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using driver_protocol::Arguments;
using driver_protocol::BadRequest;
using driver_protocol::Command;

// Each command answers with what it read, so a row shows how each word was
// taken.
const std::vector<Command> kCommands = {
    {"int", 1, 1, [](const Arguments& a) { return "{\"int\":" + std::to_string(a.number<int>(0)) + "}"; }},
    {"dword", 1, 1, [](const Arguments& a) { return "{\"dword\":" + std::to_string(a.number<DWORD>(0)) + "}"; }},
    {"window", 1, 1,
     [](const Arguments& a) {
       return "{\"window\":" + std::to_string(reinterpret_cast<std::uintptr_t>(a.window(0))) + "}";
     }},
    {"timeout", 0, 1, [](const Arguments& a) { return "{\"ms\":" + std::to_string(a.number_or<unsigned>(0, 5000)) + "}"; }},
    {"bytes", 0, 1, [](const Arguments& a) { return "{\"bytes\":" + std::to_string(a.bytes(0).size()) + "}"; }},
    {"text", 1, 1, [](const Arguments& a) { return "{\"text\":" + driver_protocol::quoted(a.bytes(0)) + "}"; }},
    {"path", 2, Command::kAnyWords,
     [](const Arguments& a) { return "{\"path\":" + driver_protocol::quoted(std::string(a.rest(1))) + "}"; }},
    {"fails", 0, 0, [](const Arguments&) -> std::string { throw std::runtime_error("the call failed"); }},
    {"refuses", 0, 0, [](const Arguments&) -> std::string { throw BadRequest("not now"); }},
};

std::vector<std::string> serve(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  driver_protocol::serve(kCommands, in, out);
  std::vector<std::string> lines;
  std::istringstream answers(out.str());
  for (std::string line; std::getline(answers, line);) lines.push_back(line);
  return lines;
}

struct Case {
  std::string_view request;
  std::string_view answer;
};

constexpr Case kRequests[] = {
    {"int -12", R"({"int":-12})"},
    {"int 2147483647", R"({"int":2147483647})"},
    {"int 2147483648", R"({"error":"int 2147483648: word 1 is out of range: 2147483648"})"},
    {"int 12x", R"({"error":"int 12x: word 1 is not a number: 12x"})"},
    {"int x", R"({"error":"int x: word 1 is not a number: x"})"},
    {"int +1", R"({"error":"int +1: word 1 is not a number: +1"})"},
    {"int 0x10", R"({"error":"int 0x10: word 1 is not a number: 0x10"})"},
    {"int", R"({"error":"int: int takes 1 word, not 0"})"},
    {"int 1 2", R"({"error":"int 1 2: int takes 1 word, not 2"})"},
    {"dword 4294967295", R"({"dword":4294967295})"},
    {"dword 4294967296", R"({"error":"dword 4294967296: word 1 is out of range: 4294967296"})"},
    {"dword -1", R"({"error":"dword -1: word 1 is not a number: -1"})"},
    {"window 65792", R"({"window":65792})"},
    {"window -1", R"({"error":"window -1: word 1 is not a number: -1"})"},
    {"window 99999999999999999999999",
     R"({"error":"window 99999999999999999999999: word 1 is out of range: 99999999999999999999999"})"},
    {"timeout", R"({"ms":5000})"},
    {"timeout 20", R"({"ms":20})"},
    {"timeout 20s", R"({"error":"timeout 20s: word 1 is not a number: 20s"})"},
    {"bytes", R"({"bytes":0})"},
    {"bytes 00ff7F", R"({"bytes":3})"},
    {"bytes 0", R"({"error":"bytes 0: word 1 has an odd count of hex digits"})"},
    {"bytes 0g", R"({"error":"bytes 0g: word 1 is not hex: 0g"})"},
    {"text 4869", R"({"text":"Hi"})"},
    {"path 1 C:\\Program Files\\a b.exe", R"({"path":"C:\\Program Files\\a b.exe"})"},
    {"path 1", R"({"error":"path 1: path takes at least 2 words, not 1"})"},
    {"\t int \t 7 ", R"({"int":7})"},
    {"int 7\r", R"({"int":7})"},
    {"fails", R"({"error":"fails: the call failed"})"},
    {"refuses", R"({"error":"refuses: not now"})"},
    {"no_such_command 1", R"({"error":"no_such_command 1: unknown command no_such_command"})"},
    {"INT 1", R"({"error":"INT 1: unknown command INT"})"},
    {"", R"({"error":"an empty request"})"},
    {" \t ", R"({"error":"an empty request"})"},
};

// Each request alone, then the next good one: the loop is still there.
TEST(DriverLoop, EachRequestIsAnsweredAndTheLoopGoesOn) {
  for (const Case& c : kRequests) {
    SCOPED_TRACE(std::string(c.request));
    const std::vector<std::string> answers = serve(std::string(c.request) + "\nint 1\n");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], c.answer);
    EXPECT_EQ(answers[1], R"({"int":1})");
  }
}

// All of them in one session, in order: one answer a request, none lost or
// merged, and an error leaves nothing behind for the next.
TEST(DriverLoop, OneSessionAnswersEveryRequestInOrder) {
  std::string input;
  for (const Case& c : kRequests) {
    input += c.request;
    input += '\n';
  }
  const std::vector<std::string> answers = serve(input);
  ASSERT_EQ(answers.size(), std::size(kRequests));
  for (std::size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(answers[k], kRequests[k].answer) << kRequests[k].request;
}

TEST(DriverLoop, QuitAndTheEndOfInputEndIt) {
  EXPECT_EQ(serve("int 1\nquit\nint 2\n"), std::vector<std::string>{R"({"int":1})"});
  EXPECT_EQ(serve("int 1\nquit\r\nint 2\n"), std::vector<std::string>{R"({"int":1})"});
  // A last request without its line end is still a request.
  EXPECT_EQ(serve("int 1\nint 2"), (std::vector<std::string>{R"({"int":1})", R"({"int":2})"}));
  EXPECT_TRUE(serve("").empty());
}

// An error's text is a JSON string whatever the request held.
TEST(DriverLoop, AnErrorQuotesTheRequest) {
  EXPECT_EQ(serve("say \"hi\"\\\x01\n"),
            std::vector<std::string>{R"({"error":"say \"hi\"\\\u0001: unknown command say"})"});
}

}  // namespace
