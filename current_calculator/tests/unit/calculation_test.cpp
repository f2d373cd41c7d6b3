// The click's arithmetic end to end, without a window: texts in, result line
// or error kind out.

#include "calculation/current.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "numeric/extended.h"
#include "runtime/errors.h"
#include "tools/codepage1251.h"

namespace {

// What the click ends in: the result line (UTF-8), or the error kind's name.
std::string outcome(std::string_view voltage_utf8, std::string_view resistance_utf8, char separator) {
  const std::string voltage = *codepage1251::from_utf8(voltage_utf8);
  const std::string resistance = *codepage1251::from_utf8(resistance_utf8);
  try {
    const double current = calculation::compute_current(voltage, resistance, separator);
    return codepage1251::to_utf8(calculation::current_caption(current, separator));
  } catch (const runtime::Exception& error) {
    return error.class_name();
  }
}

struct Case {
  std::string_view voltage;
  std::string_view resistance;
  std::string_view expected;
};

constexpr Case kWorkedExamples[] = {
    {"10", "4", "2,5 А"},
    {"220", "1000", "0,22 А"},
    {"1", "3", "0,333333333333333 А"},
    {"2", "3", "0,666666666666667 А"},
    {"100", "3", "33,3333333333333 А"},
    {"-3", "2", "-1,5 А"},
    {"1", "-8", "-0,125 А"},
    {"1", "10000", "0,0001 А"},
    {"1", "100000", "1E-5 А"},
    {"0,000012", "1", "1,2E-5 А"},
    {"123456789012345", "1", "123456789012345 А"},
    {"999999999999999,9", "1", "1E15 А"},
    {"12345678901234567", "1", "1,23456789012346E16 А"},
    {"1e20", "1", "1E20 А"},
    {"5", "0,0001", "50000 А"},
    {"-0", "5", "0 А"},
    {"1e-300", "1e300", "0 А"},
    {"1e-310", "1", "9,99999999999997E-311 А"},
};

TEST(Calculation, WorkedExamples) {
  for (const Case& c : kWorkedExamples) {
    SCOPED_TRACE(std::string(c.voltage) + " / " + std::string(c.resistance));
    EXPECT_EQ(outcome(c.voltage, c.resistance, ','), c.expected);
  }
}

// The first fault in the order voltage, resistance, division decides.
constexpr Case kOutcomes[] = {
    {"", "", "EConvertError"},
    {"abc", "1e400", "EConvertError"},
    {"1e400", "abc", "EOverflow"},
    {"1", "abc", "EConvertError"},
    {"1", "1e400", "EOverflow"},
    {"1e500", "1", "EOverflow"},
    {"1e4999", "1", "EConvertError"},
    {"1e5000", "1", "EConvertError"},
    {"5", "0", "EZeroDivide"},
    {"5", "-0", "EZeroDivide"},
    {"5", ",", "EZeroDivide"},
    {"5", "1e-400", "EZeroDivide"},
    {"0", "0", "EInvalidOp"},
    {",", ",", "EInvalidOp"},
    {"-0", "0", "EInvalidOp"},
    {"1e300", "1e-300", "EOverflow"},
    {"1,7976931348623157e308", "0,5", "EOverflow"},
    {"1,7976931348623157e308", "1", "1,79769313486232E308 А"},
    {"1e-320", "1e10", "0 А"},
    {"7\t", "1", "EConvertError"},
    {"1 000", "1", "EConvertError"},
    {"1.5", "1", "EConvertError"},
    {"1е5", "1", "EConvertError"},  // Cyrillic е in place of the exponent letter
};

TEST(Calculation, FirstFaultDecides) {
  for (const Case& c : kOutcomes) {
    SCOPED_TRACE(std::string(c.voltage) + " / " + std::string(c.resistance));
    EXPECT_EQ(outcome(c.voltage, c.resistance, ','), c.expected);
  }
}

TEST(Calculation, FullStopSeparator) {
  EXPECT_EQ(outcome("10", "4", '.'), "2.5 А");
  EXPECT_EQ(outcome("2,5", "1", '.'), "EConvertError");
  EXPECT_EQ(outcome("1.5", "1e-5", '.'), "150000 А");
  EXPECT_EQ(outcome("0.000012", "1", '.'), "1.2E-5 А");
}

// Another library may leave other x87 settings in force: here single
// precision, rounding toward zero and every fault unmasked. The click
// computes under its own settings and leaves the caller's as they were.
TEST(Calculation, UnderAnotherControlWord) {
  const std::uint16_t before = numeric::read_control_word();
  // Flags that earlier masked work left would trap as soon as unmasked.
  __asm__ __volatile__("fnclex");
  numeric::load_control_word(0x0C40);
  const std::string two_thirds = outcome("2", "3", ',');
  const std::string long_text = outcome("0,100000000000000000001", "3", ',');
  const std::string overflow = outcome("1e300", "1e-300", ',');
  const std::uint16_t during = numeric::read_control_word();
  numeric::load_control_word(before);
  EXPECT_EQ(during, 0x0C40);
  EXPECT_EQ(two_thirds, "0,666666666666667 А");
  EXPECT_EQ(long_text, "0,0333333333333333 А");
  EXPECT_EQ(overflow, "EOverflow");
}

TEST(Calculation, UnitSignIsCyrillicCapitalA) {
  EXPECT_EQ(calculation::current_caption(2.5, ','), "2,5 \xC0");
}

}  // namespace
