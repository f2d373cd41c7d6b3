// What the error boxes read of an error in flight, for our kinds and others.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "forms/errors.h"
#include "runtime/errors.h"

namespace forms = voltamp::forms;

namespace {

// Joins both texts with a bar so that a single comparison checks the pair and a failure prints
// both. The raise address is left out, as it has no fixed value to compare.
std::string facts_text(const std::exception_ptr& error) {
  const forms::ErrorFacts facts = forms::error_facts(error);
  return facts.class_name + "|" + facts.message;
}

// The program's own kinds give their own class name and message, while foreign errors are mapped
// to names the error box can show.
TEST(ErrorFacts, ClassNameAndMessageOfEveryKind) {
  EXPECT_EQ(facts_text(std::make_exception_ptr(runtime::EZeroDivide())),
            "EZeroDivide|Floating point division by zero");
  EXPECT_EQ(facts_text(std::make_exception_ptr(runtime::EConvertError("'x' is not a valid floating point value"))),
            "EConvertError|'x' is not a valid floating point value");
  EXPECT_EQ(facts_text(std::make_exception_ptr(forms::EResNotFound("TForm1"))),
            "EResNotFound|Resource TForm1 not found");
  EXPECT_EQ(facts_text(std::make_exception_ptr(forms::EReadError("Layout holds no form"))),
            "EReadError|Layout holds no form");
  EXPECT_EQ(facts_text(std::make_exception_ptr(std::bad_alloc())), "EOutOfMemory|Out of memory");
  EXPECT_EQ(facts_text(std::make_exception_ptr(std::out_of_range("index"))), "Exception|index");
  // A thrown value outside the std::exception family has no text to read, so it still gets the
  // general class name, with nothing after the bar.
  EXPECT_EQ(facts_text(std::make_exception_ptr(42)), "Exception|");
}

struct LastResort {
  const char* corner;
  forms::ErrorFacts facts;
  std::uintptr_t offset;
  const char* text_64;  // with 64-bit addresses
  const char* text_32;
};

// The offset is padded with zeros to the width of an address: 0x1A2B gives sixteen digits in a
// 64-bit build and eight in a 32-bit one. A full stop is added only to a message that has text and
// does not already end in one.
const LastResort kLastResort[] = {
    {"full stop added", {"EReadError", "Layout holds no form", nullptr}, 0x1A2B,
     "Exception EReadError in module Voltamp.exe at 0000000000001A2B.\r\nLayout holds no form.\r\n",
     "Exception EReadError in module Voltamp.exe at 00001A2B.\r\nLayout holds no form.\r\n"},
    {"full stop kept", {"EOSError", "System Error.  Code: 5.", nullptr}, 0,
     "Exception EOSError in module Voltamp.exe at 0000000000000000.\r\nSystem Error.  Code: 5.\r\n",
     "Exception EOSError in module Voltamp.exe at 00000000.\r\nSystem Error.  Code: 5.\r\n"},
    {"no message", {"Exception", "", nullptr}, 0xFEDCBA98,
     "Exception Exception in module Voltamp.exe at 00000000FEDCBA98.\r\n\r\n",
     "Exception Exception in module Voltamp.exe at FEDCBA98.\r\n\r\n"},
};

TEST(ErrorFacts, LastResortText) {
  for (const LastResort& c : kLastResort) {
    SCOPED_TRACE(c.corner);
    EXPECT_EQ(forms::last_resort_text(c.facts, "Voltamp.exe", c.offset), sizeof(void*) == 8 ? c.text_64 : c.text_32);
  }
}

// Kept out of line so that the raising call's return address lies in this function's own code.
// Inlined, it would lie in the test body and the distance measured from this function's start
// would mean nothing.
__attribute__((noinline)) void raise_read_error() { forms::raise(forms::EReadError("Layout holds no form")); }

TEST(ErrorFacts, RaisedAtIsTheLastRaise) {
  try {
    raise_read_error();
    // Without this line a raise that returned normally would let the test pass with nothing
    // checked.
    ADD_FAILURE() << "nothing was raised";
  } catch (...) {
    const forms::ErrorFacts facts = forms::error_facts(std::current_exception());
    EXPECT_EQ(facts.class_name, "EReadError");
    // The return address of the call in raise_read_error: past its start,
    // near it (at most just past its end, as the call never returns).
    const auto at = reinterpret_cast<std::uintptr_t>(facts.raised_at);
    const auto start = reinterpret_cast<std::uintptr_t>(&raise_read_error);
    EXPECT_GT(at, start);
    EXPECT_LT(at, start + 4096);
  }
}

}  // namespace
