// The reading of a field's text: which texts are numbers, and their exact
// extended bits.

#include "numeric/text_to_number.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "numeric/extended.h"
#include "numeric/powers_of_ten.h"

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

// Reading and storing at once, as the click does: the double's bits, or
// the store's fault.
struct Stored {
  std::string_view text;
  ParseStatus status;
  std::uint64_t bits;
};

constexpr Stored kStored[] = {
    {"2,5", ParseStatus::ok, 0x4004000000000000},
    {"-0", ParseStatus::ok, 0x8000000000000000},
    // At most 19 digits are computed with integers, 20 with the x87;
    // leading zeros count.
    {"9999999999999999999", ParseStatus::ok, 0x43E158E460913D00},
    {"09999999999999999999", ParseStatus::ok, 0x43E158E460913D00},
    {"0,9999999999999999999", ParseStatus::ok, 0x3FF0000000000000},
    {"99999999999999999999", ParseStatus::ok, 0x4415AF1D78B58C40},
    // The powers of ten are exact up to 10^27; up to 10^31 one scaling
    // step, up to 10^511 two, and from 10^512 the x87 again.
    {"1e27", ParseStatus::ok, 0x4589D971E4FE8402},
    {"1e28", ParseStatus::ok, 0x45C027E72F1F1281},
    {"1e-28", ParseStatus::ok, 0x3A1FB0F6BE506019},
    {"1e-31", ParseStatus::ok, 0x398039D665896880},
    {"1e-32", ParseStatus::ok, 0x3949F623D5A8A733},
    {"1e-511", ParseStatus::ok, 0},
    {"1e511", ParseStatus::overflow, 0},
    {"1e-512", ParseStatus::ok, 0},
    // Exactly halfway between two doubles: to the even one.
    {"9007199254740993", ParseStatus::ok, 0x4340000000000000},
    {"9007199254740995", ParseStatus::ok, 0x4340000000000002},
    // Halfway only once rounded to 64 bits, so the store rounds a tie that
    // the exact value is not: one correct rounding would end in 79, 7F, E3.
    {"0,00003928", ParseStatus::ok, 0x3F04981285E98E7A},
    {"2217559000498e-32", ParseStatus::ok, 0x3BDA2E292C30E97E},
    {"99204514931e54", ParseStatus::ok, 0x4D6E24E3E0E8F9E4},
    {"1e32", ParseStatus::ok, 0x4693B8B5B5056E17},
    {"3e-31", ParseStatus::ok, 0x399856C1984E1CBF},
    // A tie at 64 bits, to even, that then is a tie at 53 bits: one correct
    // rounding, or the first tie rounded away from zero, would end in 63.
    {"14201e22", ParseStatus::ok, 0x455D5DF261A59D62},
    // The ends of the doubles the integer store makes itself: rounding up
    // into the top binade's exponent, and the least normal double.
    {"8,9884656743115795e307", ParseStatus::ok, 0x7FE0000000000000},
    {"2,2250738585072014e-308", ParseStatus::ok, 0x0010000000000000},
    // The largest double, then the store's fault; subnormal and zero.
    {"1,7976931348623157e308", ParseStatus::ok, 0x7FEFFFFFFFFFFFFF},
    {"1,7976931348623159e308", ParseStatus::overflow, 0},
    {"1e400", ParseStatus::overflow, 0},
    {"4,9406564584124654e-324", ParseStatus::ok, 0x0000000000000001},
    {"1e-400", ParseStatus::ok, 0},
    {"12a", ParseStatus::invalid, 0},
    {"1e4999", ParseStatus::invalid, 0},
};

TEST(ParseAndStore, BitsAndFaults) {
  for (const Stored& c : kStored) {
    SCOPED_TRACE(std::string(c.text));
    const numeric::StoredParseResult stored = numeric::parse_and_store(c.text, ',');
    ASSERT_EQ(static_cast<int>(stored.status), static_cast<int>(c.status));
    if (c.status != ParseStatus::ok) continue;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &stored.value, sizeof bits);
    EXPECT_EQ(hex(0, bits), hex(0, c.bits));
  }
}

// The integer path scales with integer copies of the first two tables:
// each entry must be the same value, and its reciprocal v the one the
// division needs, d·(2^64 + v) < 2^128 ≤ d·(2^64 + v + 1).
template <std::size_t N>
void expect_same_table(const std::array<numeric::Extended, N>& values,
                       const std::array<numeric::detail::PowerOfTenBits, N>& integers) {
  for (std::size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(i);
    const auto sign_exponent = static_cast<std::uint16_t>(integers[i].exponent + 16383);
    EXPECT_EQ(hex(sign_exponent, integers[i].significand), hex(numeric::bits_of(values[i])));
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide d = integers[i].significand;
    const Wide high = d << 64;
    const Wide sum = high + d * integers[i].reciprocal;
    EXPECT_TRUE(sum >= high) << "d·(2^64 + v) reaches 2^128";
    EXPECT_TRUE(sum + d < sum) << "d·(2^64 + v + 1) stays below 2^128";
#endif
  }
}

TEST(PowersOfTen, IntegerTablesHoldTheSameValues) {
  expect_same_table(numeric::kPowersOfTenUnits, numeric::kPowersOfTenUnitsBits);
  expect_same_table(numeric::kPowersOfTenThirtyTwos, numeric::kPowersOfTenThirtyTwosBits);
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
  const auto far = numeric::parse_extended("0,1e-600", ',');
  // 21 digits: the x87 path of parse_and_store, and its store.
  const auto stored = numeric::parse_and_store("0,10000000000000000000", ',');
  const std::uint16_t during = numeric::read_control_word();
  numeric::load_control_word(before);
  EXPECT_EQ(during, 0x0C7F);
  EXPECT_EQ(hex(numeric::bits_of(parsed.value)), "3FFB:CCCCCCCCCCCCCCCD");
  EXPECT_EQ(hex(numeric::bits_of(far.value)), "3832:B7B36EEB55DDCBAE");
  // The store rounds under the compute settings too, not towards zero.
  std::uint64_t stored_bits = 0;
  std::memcpy(&stored_bits, &stored.value, sizeof stored_bits);
  EXPECT_EQ(hex(0, stored_bits), hex(0, 0x3FB999999999999A));
}

}  // namespace
