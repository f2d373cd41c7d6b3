// The parentage of the error kinds decides which handler takes an error.

#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/conversions.h"

namespace {

using namespace runtime;

// Runs `raise` under the two handlers of the click, in their order, and says
// which one took the error; "none" when it passed through both.
std::string handled_by(const std::function<void()>& raise) {
  // Handlers of one try block do not see what passes them by, so a second try around it catches
  // the rest through the common base. An EOverflow thus comes back as "none:EOverflow:Floating
  // point overflow".
  try {
    try {
      raise();
    } catch (const EZeroDivide&) {
      return "EZeroDivide";
    } catch (const EConvertError&) {
      return "EConvertError";
    }
  } catch (const Exception& unhandled) {
    return std::string("none:") + unhandled.class_name() + ":" + unhandled.message();
  }
  return "no error";
}

// EInvalidOp must pass both handlers although it is a math error like EZeroDivide: were one
// derived from the other, 0/0 could be taken for a division by zero.
TEST(ErrorKinds, SiblingsDoNotTakeEachOther) {
  EXPECT_EQ(handled_by([] { throw EZeroDivide(); }), "EZeroDivide");
  EXPECT_EQ(handled_by([] { throw EConvertError("x"); }), "EConvertError");
  EXPECT_EQ(handled_by([] { throw EInvalidOp(); }), "none:EInvalidOp:Invalid floating point operation");
  EXPECT_EQ(handled_by([] { throw EOverflow(); }), "none:EOverflow:Floating point overflow");
  EXPECT_EQ(handled_by([] { throw EUnderflow(); }), "none:EUnderflow:Floating point underflow");
}

TEST(ErrorKinds, MathErrorsShareTheirBases) {
  // The first matching handler wins, so the common base has to come last; placed earlier it would
  // take the narrower kinds too.
  const auto kind_of = [](const std::function<void()>& raise) {
    try {
      raise();
    } catch (const EConvertError&) {
      return "convert";
    } catch (const EMathError&) {
      return "math";
    } catch (const EExternal&) {
      return "external";
    } catch (const Exception&) {
      return "exception";
    }
    return "none";
  };
  EXPECT_STREQ(kind_of([] { throw EInvalidOp(); }), "math");
  EXPECT_STREQ(kind_of([] { throw EZeroDivide(); }), "math");
  EXPECT_STREQ(kind_of([] { throw EOverflow(); }), "math");
  EXPECT_STREQ(kind_of([] { throw EUnderflow(); }), "math");
  EXPECT_STREQ(kind_of([] { throw EExternal("x"); }), "external");
  EXPECT_STREQ(kind_of([] { throw EConvertError("x"); }), "convert");
  EXPECT_STREQ(kind_of([] { throw Exception("x"); }), "exception");
}

TEST(ErrorKinds, ConvertErrorNamesTheText) {
  try {
    str_to_double("12a", ',');
    // Reached only when nothing was thrown; without it a conversion that accepts the text would
    // pass the test unnoticed.
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.message(), "'12a' is not a valid floating point value");
  }
  try {
    str_to_double("", ',');
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    // An empty text is still quoted, which leaves two quotes side by side.
    EXPECT_EQ(error.message(), "'' is not a valid floating point value");
  }
}

TEST(ErrorKinds, StoreAndDivisionRaise) {
  // Accepted by the conversion; the store finds it beyond the double range.
  EXPECT_THROW(str_to_double("1e400", ','), EOverflow);
  // Too small is no error, unlike too large: the value becomes zero.
  EXPECT_EQ(str_to_double("1e-400", ','), 0.0);
  EXPECT_THROW(divide(1.0, 0.0), EZeroDivide);
  EXPECT_THROW(divide(-1.0, -0.0), EZeroDivide);
  // The dividend decides the kind: zero by zero is invalid, any other number here by zero is a
  // zero division, whatever the sign of the zero.
  EXPECT_THROW(divide(0.0, -0.0), EInvalidOp);
  EXPECT_THROW(divide(1e300, 1e-300), EOverflow);
  // The quotient of 1e-600 is far below the least double and becomes zero without an EUnderflow,
  // while 1e600 above raises EOverflow.
  EXPECT_EQ(divide(1e-300, 1e300), 0.0);
}

}  // namespace
