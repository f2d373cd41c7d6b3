// The reading of a field's text: which texts are numbers, and their exact
// extended bits.

#include "numeric/text_to_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "numeric/extended.h"

namespace {

using numeric::ExtendedBits;
using numeric::ParseStatus;

// sign_exponent:significand, as the tables give them.
std::string hex(std::uint16_t sign_exponent, std::uint64_t significand) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", sign_exponent, static_cast<unsigned long long>(significand));
  return text;
}

std::string hex(ExtendedBits bits) { return hex(bits.sign_exponent, bits.significand); }

struct Bits {
  std::string_view text;
  char separator;
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};

constexpr Bits kValues[] = {
    {"1", ',', 0x3FFF, 0x8000000000000000},
    {"0,1", ',', 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    {"0.1", '.', 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    {"1e", ',', 0x3FFF, 0x8000000000000000},
    {"1E+", ',', 0x3FFF, 0x8000000000000000},
    {"1e-", ',', 0x3FFF, 0x8000000000000000},
    {"5,", ',', 0x4001, 0xA000000000000000},
    {",5", ',', 0x3FFE, 0x8000000000000000},
    {",", ',', 0x0000, 0x0000000000000000},
    {"-0", ',', 0x8000, 0x0000000000000000},
    {"-,", ',', 0x8000, 0x0000000000000000},
    {"  7  ", ',', 0x4001, 0xE000000000000000},
    {"+7", ',', 0x4001, 0xE000000000000000},
    {"-2,5E1", ',', 0xC003, 0xC800000000000000},
    {"18446744073709551615", ',', 0x403E, 0xFFFFFFFFFFFFFFFF},
    // Past 2^64 the digit steps round: ×10 then +6, each to nearest even.
    {"18446744073709551616", ',', 0x403F, 0x8000000000000000},
    {"184467440737095516150", ',', 0x4042, 0x9FFFFFFFFFFFFFFF},
    {"1e0000000000000000000000000000005", ',', 0x400F, 0xC350000000000000},
    // Scaling by 10^(|k| mod 32), 10^(32j) and 10^(512i) in that order.
    {"1e4932", ',', 0x7FFE, 0xD72CB2A95C7EF6CD},
    {"1e-4950", ',', 0x0000, 0x0000000000000003},  // subnormal
    {"1e-4999", ',', 0x0000, 0x0000000000000000},
    {"-1e-4999", ',', 0x8000, 0x0000000000000000},
};

TEST(ParseExtended, ExactBits) {
  for (const Bits& c : kValues) {
    SCOPED_TRACE(std::string(c.text));
    const auto parsed = numeric::parse_extended(c.text, c.separator);
    ASSERT_EQ(parsed.status, ParseStatus::ok);
    EXPECT_EQ(hex(numeric::bits_of(parsed.value)), hex(c.sign_exponent, c.significand));
  }
}

constexpr std::string_view kRejected[] = {
    "", " ", "   ", "+", "-", "+-1", "--1", "- 1", "1 0", "1 000", "1,,5", ",,",
    "1.5", "7\t", "\t7", "e5", "E", "1e5x", "1x", "0x10", "1,5,", "1e+-5", "1e5 5",
    "1e5000", "1e4999", "1e4933", "\xE5" "5", "1\xE5" "5",
};

TEST(ParseExtended, Rejects) {
  for (std::string_view text : kRejected) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(numeric::parse_extended(text, ',').status, ParseStatus::invalid);
  }
  EXPECT_EQ(numeric::parse_extended("2,5", '.').status, ParseStatus::invalid);
}

TEST(ParseExtended, ExponentStopsTakingDigitsAt500) {
  // 1e500 is within the extended range; the digit after "500" is left over.
  EXPECT_EQ(numeric::parse_extended("1e500", ',').status, ParseStatus::ok);
  EXPECT_EQ(numeric::parse_extended("1e5000", ',').status, ParseStatus::invalid);
  EXPECT_EQ(numeric::parse_extended("1e-5000", ',').status, ParseStatus::invalid);
  // 499 is below 500, so a fourth digit is still taken.
  EXPECT_EQ(numeric::parse_extended("1e-4999", ',').status, ParseStatus::ok);
  EXPECT_EQ(numeric::parse_extended("0,0000001e4939", ',').status, ParseStatus::ok);
}

TEST(ParseExtended, MantissaBeyondExtendedRangeIsRejected) {
  const std::string huge(4933, '9');
  EXPECT_EQ(numeric::parse_extended(huge, ',').status, ParseStatus::invalid);
  // Still rejected when an exponent would bring it back into range.
  EXPECT_EQ(numeric::parse_extended(huge + "e-4000", ',').status, ParseStatus::invalid);
  EXPECT_EQ(numeric::parse_extended("," + huge, ',').status, ParseStatus::invalid);
  const std::string fits(4931, '9');
  EXPECT_EQ(numeric::parse_extended(fits, ',').status, ParseStatus::ok);
}

TEST(ParseExtended, ScaleBeyondTheLastTableIsZero) {
  // M = 10^4901 and k = X - F: at k = -5119 the three steps give about
  // 10^-218; at k = -5120 the value is zero by rule, not by underflow.
  const std::string mantissa = "1" + std::string(4780, '0') + ",";
  const auto near = numeric::parse_extended(mantissa + std::string(120, '0') + "e-4999", ',');
  const auto beyond = numeric::parse_extended(mantissa + std::string(121, '0') + "e-4999", ',');
  ASSERT_EQ(near.status, ParseStatus::ok);
  ASSERT_EQ(beyond.status, ParseStatus::ok);
  EXPECT_EQ(hex(numeric::bits_of(near.value)), "3D27:B4BCA50B065ABE67");  // 1.5e-219
  EXPECT_EQ(hex(numeric::bits_of(beyond.value)), "0000:0000000000000000");
}

TEST(ParseExtended, LongTextsAreLinear) {
  // Megabytes of zeros after the separator: the value is zero, not a hang.
  const std::string zeros = "0," + std::string(4u << 20, '0') + "1";
  const auto parsed = numeric::parse_extended(zeros, ',');
  ASSERT_EQ(parsed.status, ParseStatus::ok);
  EXPECT_EQ(parsed.value, 0.0L);
  const std::string spaces = std::string(4u << 20, ' ') + "7" + std::string(4u << 20, ' ');
  EXPECT_EQ(numeric::parse_extended(spaces, ',').value, 7.0L);
  EXPECT_EQ(numeric::parse_extended(std::string(4u << 20, '5'), ',').status, ParseStatus::invalid);
}

TEST(ParseExtended, LeavesCallersControlWordAlone) {
  const std::uint16_t before = numeric::read_control_word();
  // Single precision, round toward zero: nothing the parser must use.
  numeric::load_control_word(0x0C7F);
  const auto parsed = numeric::parse_extended("0,1", ',');
  const std::uint16_t during = numeric::read_control_word();
  numeric::load_control_word(before);
  EXPECT_EQ(during, 0x0C7F);
  EXPECT_EQ(hex(numeric::bits_of(parsed.value)), "3FFB:CCCCCCCCCCCCCCCD");
}

}  // namespace
