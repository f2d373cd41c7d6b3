// The exact model checked on its own: its roundings against values worked by
// hand, its tables against the core's compile-time tables, and its
// conversions against the calculator's documented examples. The differential
// tests are only as good as this.

#include "extended_model.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "numeric/extended.h"
#include "numeric/powers_of_ten.h"
#include "numeric/scale_factors.h"
#include "test_text.h"

namespace {

std::string hex(model::ExtendedBits bits) { return test_text::hex(bits.sign_exponent, bits.significand); }

std::string hex(numeric::ExtendedBits bits) { return test_text::hex(bits.sign_exponent, bits.significand); }

// The fields by name, in the order the tables and the hex text give them.
model::ExtendedBits fields(std::uint16_t sign_exponent, std::uint64_t significand) {
  model::ExtendedBits bits{};
  bits.sign_exponent = sign_exponent;
  bits.significand = significand;
  return bits;
}

mpz_class two_to(unsigned long n) {
  mpz_class result = 1;
  mpz_mul_2exp(result.get_mpz_t(), result.get_mpz_t(), n);
  return result;
}

// numerator / denominator × 2^exponent in the extended format, worked by hand.
struct ExtendedRounding {
  const char* what;
  mpz_class numerator;
  mpz_class denominator;
  std::int64_t exponent;
  std::uint16_t sign_exponent;  // 0xFFFF: overflow
  std::uint64_t significand;
};

TEST(ExtendedModel, RoundsExtendedToNearestEven) {
  const ExtendedRounding cases[] = {
      {"1", 1, 1, 0, 0x3FFF, 0x8000000000000000},
      {"2^64+1, halfway: down to even", two_to(64) + 1, 1, 0, 0x403F, 0x8000000000000000},
      {"2^64+2, exact", two_to(64) + 2, 1, 0, 0x403F, 0x8000000000000001},
      {"2^64+3, halfway: up to even", two_to(64) + 3, 1, 0, 0x403F, 0x8000000000000002},
      {"2^65-1, carries into the exponent", two_to(65) - 1, 1, 0, 0x4040, 0x8000000000000000},
      {"1/3", 1, 3, 0, 0x3FFD, 0xAAAAAAAAAAAAAAAB},
      {"2/3", 2, 3, 0, 0x3FFE, 0xAAAAAAAAAAAAAAAB},
      {"1/10", 1, 10, 0, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
      {"smallest normal", 1, 1, -16382, 0x0001, 0x8000000000000000},
      {"largest subnormal", two_to(63) - 1, 1, -16445, 0x0000, 0x7FFFFFFFFFFFFFFF},
      {"smallest subnormal", 1, 1, -16445, 0x0000, 0x0000000000000001},
      {"half the smallest subnormal: to even zero", 1, 1, -16446, 0x0000, 0},
      {"three quarters of it: up", 3, 1, -16447, 0x0000, 0x0000000000000001},
      {"one and a half of it: up to two", 3, 1, -16446, 0x0000, 0x0000000000000002},
      {"subnormal rounding up into the normal range", two_to(64) - 1, 1, -16446, 0x0001,
       0x8000000000000000},
      {"largest finite", two_to(64) - 1, 1, 16320, 0x7FFE, 0xFFFFFFFFFFFFFFFF},
      {"just below the overflow threshold", two_to(66) - 3, 1, 16318, 0x7FFE, 0xFFFFFFFFFFFFFFFF},
      {"the overflow threshold, halfway: overflows", two_to(65) - 1, 1, 16319, 0xFFFF, 0},
      {"2^16384", 1, 1, 16384, 0xFFFF, 0},
  };
  for (const ExtendedRounding& c : cases) {
    SCOPED_TRACE(c.what);
    const model::Rounded r =
        model::round_quotient(model::kExtendedFormat, false, c.numerator, c.denominator, c.exponent);
    if (c.sign_exponent == 0xFFFF) {
      EXPECT_TRUE(r.overflow);
      continue;
    }
    ASSERT_FALSE(r.overflow);
    EXPECT_EQ(hex(model::extended_bits(r.value)), test_text::hex(c.sign_exponent, c.significand));
  }
}

struct DoubleRounding {
  const char* what;
  mpz_class numerator;
  mpz_class denominator;
  std::int64_t exponent;
  std::uint64_t bits;  // ~0: overflow
};

TEST(ExtendedModel, RoundsDoubleToNearestEven) {
  constexpr std::uint64_t kOverflow = ~std::uint64_t{0};
  const DoubleRounding cases[] = {
      {"1/10", 1, 10, 0, 0x3FB999999999999A},
      {"2^53+1, halfway: down to even", two_to(53) + 1, 1, 0, 0x4340000000000000},
      {"2^53+3, halfway: up to even", two_to(53) + 3, 1, 0, 0x4340000000000002},
      {"smallest subnormal", 1, 1, -1074, 0x0000000000000001},
      {"half of it: to even zero", 1, 1, -1075, 0},
      {"three halves of it: up to two", 3, 1, -1075, 0x0000000000000002},
      {"largest", two_to(53) - 1, 1, 971, 0x7FEFFFFFFFFFFFFF},
      {"just below the overflow threshold", two_to(55) - 3, 1, 969, 0x7FEFFFFFFFFFFFFF},
      {"the overflow threshold, halfway: overflows", two_to(54) - 1, 1, 970, kOverflow},
  };
  for (const DoubleRounding& c : cases) {
    SCOPED_TRACE(c.what);
    const model::Rounded r =
        model::round_quotient(model::kDoubleFormat, false, c.numerator, c.denominator, c.exponent);
    if (c.bits == kOverflow) {
      EXPECT_TRUE(r.overflow);
      continue;
    }
    ASSERT_FALSE(r.overflow);
    EXPECT_EQ(test_text::hex(model::double_bits(r.value)), test_text::hex(c.bits));
  }
}

// Products and sums round by shifting, quotients by dividing: n·d / d must
// round as n does, across the normal, subnormal and overflow ranges.
TEST(ExtendedModel, ShiftAndDivisionRoundingAgree) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20000; ++i) {
    mpz_class n = 0;
    const int words = 1 + static_cast<int>(random() % 3);
    for (int w = 0; w < words; ++w) n = (n << 64) + mpz_class(static_cast<unsigned long>(random()));
    n >>= static_cast<mp_bitcnt_t>(random() % 128);
    const mpz_class d = mpz_class(static_cast<unsigned long>(random() >> 40)) * 2 + 1;
    const std::int64_t exponents[] = {0, -16500, -16445 - 130, 16383 - 130, -1074 - 100, 1024 - 120};
    const std::int64_t e = exponents[i % 6] + static_cast<std::int64_t>(random() % 64);
    for (const model::Format& format : {model::kExtendedFormat, model::kDoubleFormat}) {
      const model::Rounded shifted = model::round_quotient(format, false, n, 1, e);
      const model::Rounded divided = model::round_quotient(format, false, n * d, d, e);
      SCOPED_TRACE(n.get_str(16) + " * 2^" + std::to_string(e) + " over " + d.get_str());
      ASSERT_EQ(shifted.overflow, divided.overflow);
      if (shifted.overflow) continue;
      ASSERT_EQ(shifted.value.significand == 0, divided.value.significand == 0);
      if (shifted.value.significand == 0) continue;
      if (format.precision == model::kExtendedFormat.precision) {
        ASSERT_EQ(hex(model::extended_bits(shifted.value)), hex(model::extended_bits(divided.value)));
      } else {
        ASSERT_EQ(test_text::hex(model::double_bits(shifted.value)),
                  test_text::hex(model::double_bits(divided.value)));
      }
    }
  }
}

TEST(ExtendedModel, EncodingsRoundTrip) {
  for (const model::ExtendedBits bits : {fields(0x3FFF, 0x8000000000000000), fields(0xFFFE, 0xFFFFFFFFFFFFFFFF),
                                         fields(0x8000, 0x0000000000000001), fields(0x8000, 0x0000000000000000)}) {
    EXPECT_EQ(hex(model::extended_bits(model::from_extended_bits(bits))), hex(bits));
  }
  for (const std::uint64_t bits : {0x3FB999999999999Au, 0x8000000000000001u, 0x7FEFFFFFFFFFFFFFu,
                                   0x8000000000000000u, 0x0010000000000000u}) {
    EXPECT_EQ(test_text::hex(model::double_bits(model::from_double_bits(bits))), test_text::hex(bits));
  }
}

// The core computes its tables at compile time, the model with GMP at run
// time: they must agree entry by entry.
TEST(ExtendedModel, PowerTablesEqualTheCoresTables) {
  for (int n = 0; n < 32; ++n) {
    SCOPED_TRACE("10^" + std::to_string(n));
    EXPECT_EQ(hex(numeric::bits_of(numeric::kPowersOfTenUnits[n])), hex(model::power_of_ten_unit(n)));
  }
  for (int j = 0; j < 16; ++j) {
    SCOPED_TRACE("10^" + std::to_string(32 * j));
    EXPECT_EQ(hex(numeric::bits_of(numeric::kPowersOfTenThirtyTwos[j])),
              hex(model::power_of_ten_thirty_two(j)));
  }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("10^" + std::to_string(512 * i));
    EXPECT_EQ(hex(numeric::bits_of(numeric::kPowersOfTenFiveHundredTwelves[i])),
              hex(model::power_of_ten_five_hundred_twelve(i)));
  }
}

#if defined(__SIZEOF_INT128__)
// The core's one factor per k must be what the model's two table entries
// for k multiply by, or its reciprocal, cut to 64 bits.
TEST(ExtendedModel, ScaleFactorsAreTheTwoStepsAtOnce) {
  const auto to_mpz = [](std::uint64_t x) -> mpz_class {
    mpz_class value;
    mpz_import(value.get_mpz_t(), 1, -1, sizeof x, 0, 0, &x);
    return value;
  };
  const auto power_of_two = [](long n) -> mpz_class { return mpz_class(1) << static_cast<mp_bitcnt_t>(n); };
  using numeric::detail::kScaleFactorLargestK;
  for (int k = -kScaleFactorLargestK; k <= kScaleFactorLargestK; ++k) {
    SCOPED_TRACE("k = " + std::to_string(k));
    const int magnitude = k < 0 ? -k : k;
    const model::ExtendedBits unit = model::power_of_ten_unit(magnitude % 32);
    const model::ExtendedBits thirty_two = model::power_of_ten_thirty_two(magnitude / 32);
    // Their product is significands × 2^(e − 126), e the sum of their exponents.
    const mpz_class significands = to_mpz(unit.significand) * to_mpz(thirty_two.significand);
    const long e = (unit.sign_exponent - 16383L) + (thirty_two.sign_exponent - 16383L);
    const mpz_class factor = to_mpz(numeric::detail::kScaleFactorsBits[static_cast<std::size_t>(k + kScaleFactorLargestK)]);
    // The factor's value is factor × 2^(f − 63).
    const long f = numeric::detail::power_of_two_exponent(k);
    EXPECT_TRUE(factor >= power_of_two(63) && factor < power_of_two(64));
    // factor = ⌊significands × 2^(e − 126) × 2^(63 − f)⌋ for k ≥ 0, and
    // ⌊2^(63 − f) / (significands × 2^(e − 126))⌋ for k < 0.
    const long shift = e - f - 63;
    const mpz_class expected =
        k >= 0 ? (shift >= 0 ? mpz_class(significands << static_cast<mp_bitcnt_t>(shift))
                             : mpz_class(significands >> static_cast<mp_bitcnt_t>(-shift)))
               : mpz_class(power_of_two(189 - e - f) / significands);
    EXPECT_EQ(factor.get_str(16), expected.get_str(16));
  }
}
#endif

TEST(ExtendedModel, PowerTablesHandChecked) {
  // 10^27 = 5^27·2^27 and 5^27 = 0x6765C793FA10079D fits 64 bits: exact.
  EXPECT_EQ(hex(model::power_of_ten_unit(27)), "4058:CECB8F27F4200F3A");
  EXPECT_EQ(hex(model::power_of_ten_unit(1)), "4002:A000000000000000");
  EXPECT_EQ(hex(model::power_of_ten_thirty_two(0)), "3FFF:8000000000000000");
}

struct Parse {
  std::string_view text;
  char separator;
  std::uint16_t sign_exponent;  // 0xFFFF: rejected
  std::uint64_t significand;
};

constexpr std::uint16_t kRejected = 0xFFFF;

// The accepted texts of the description and the corners of the form rules,
// with values worked by hand.
constexpr Parse kParses[] = {
    {"1e", ',', 0x3FFF, 0x8000000000000000},
    {"1E+", ',', 0x3FFF, 0x8000000000000000},
    {"1e-", ',', 0x3FFF, 0x8000000000000000},
    {"5,", ',', 0x4001, 0xA000000000000000},
    {",5", ',', 0x3FFE, 0x8000000000000000},
    {",", ',', 0x0000, 0},
    {"-0", ',', 0x8000, 0},
    {"-,", ',', 0x8000, 0},
    {"  7  ", ',', 0x4001, 0xE000000000000000},
    {"0,1", ',', 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    {"0.1", '.', 0x3FFB, 0xCCCCCCCCCCCCCCCD},
    {"0,1", '.', kRejected, 0},
    {"0.1", ',', kRejected, 0},
    {"7\t", ',', kRejected, 0},
    {"\t7", ',', kRejected, 0},
    {"1 000", ',', kRejected, 0},
    {"- 1", ',', kRejected, 0},
    {"+", ',', kRejected, 0},
    {"  ", ',', kRejected, 0},
    {"", ',', kRejected, 0},
    {"1,,", ',', kRejected, 0},
    {"e5", ',', kRejected, 0},
    {"1\xE5" "5", ',', kRejected, 0},  // Cyrillic е (code page 1251) for the exponent letter
    {"1e 5", ',', kRejected, 0},
    {"1e+-5", ',', kRejected, 0},
    // 2^64 − 1 is built exactly; 2^64 + 1 and 2^64 + 3 are halfway and go to
    // even when the last digit is added.
    {"18446744073709551615", ',', 0x403E, 0xFFFFFFFFFFFFFFFF},
    {"18446744073709551617", ',', 0x403F, 0x8000000000000000},
    {"18446744073709551619", ',', 0x403F, 0x8000000000000002},
    // Exponent digits are taken while the exponent is below 500.
    {"1e499", ',', 0x4678, 0xC7C265EA160544AC},  // 10^19 · 10^480, two roundings
    {"1e4932", ',', 0x7FFE, 0xD72CB2A95C7EF6CD},
    {"1e0000000000000000000000005", ',', 0x400F, 0xC350000000000000},
    {"1e5000", ',', kRejected, 0},
    {"1e4999", ',', kRejected, 0},
    {"1e-5000", ',', kRejected, 0},
    {"1e-4999", ',', 0x0000, 0},
    {"-1e-4999", ',', 0x8000, 0},
    // 1e-4950 is 10^-6 · 10^-352 · 10^-4608, three divisions, subnormal.
    {"1e-4950", ',', 0x0000, 0x0000000000000003},
};

TEST(ExtendedModel, ParsesHandWorkedTexts) {
  for (const Parse& c : kParses) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.separator);
    const model::ParseOutcome parsed = model::parse(c.text, c.separator);
    if (c.sign_exponent == kRejected) {
      EXPECT_FALSE(parsed.accepted);
      continue;
    }
    ASSERT_TRUE(parsed.accepted);
    EXPECT_EQ(hex(parsed.bits), test_text::hex(c.sign_exponent, c.significand));
  }
}

TEST(ExtendedModel, ZeroFromKMinus5120On) {
  // M = 10^4900, so k = X − F decides: −5119 still scales (about 10^-219),
  // −5120 is zero by rule.
  const std::string mantissa = "1" + std::string(4780, '0') + ",";
  const model::ParseOutcome near = model::parse(mantissa + std::string(120, '0') + "e-4999", ',');
  const model::ParseOutcome beyond = model::parse(mantissa + std::string(121, '0') + "e-4999", ',');
  ASSERT_TRUE(near.accepted);
  ASSERT_TRUE(beyond.accepted);
  EXPECT_EQ(hex(near.bits), "3D27:B4BCA50B065ABE67");  // 1.5e-219
  EXPECT_EQ(hex(beyond.bits), "0000:0000000000000000");
  // A mantissa past the extended range is rejected whatever k would do.
  EXPECT_FALSE(model::parse(std::string(4933, '9') + "e-4000", ',').accepted);
  EXPECT_TRUE(model::parse(std::string(4932, '9') + "e-4000", ',').accepted);
}

struct Click {
  std::string_view voltage;
  std::string_view resistance;
  char separator;
  std::string_view outcome;  // the result line (code page 1251) or the error kind
};

// The worked examples, the outcomes table and the edge cases of the
// calculation, as the description gives them.
constexpr Click kClicks[] = {
    {"10", "4", ',', "2,5 \xC0"},
    {"220", "1000", ',', "0,22 \xC0"},
    {"1", "3", ',', "0,333333333333333 \xC0"},
    {"2", "3", ',', "0,666666666666667 \xC0"},
    {"100", "3", ',', "33,3333333333333 \xC0"},
    {"-3", "2", ',', "-1,5 \xC0"},
    {"1", "-8", ',', "-0,125 \xC0"},
    {"1", "10000", ',', "0,0001 \xC0"},
    {"1", "100000", ',', "1E-5 \xC0"},
    {"0,000012", "1", ',', "1,2E-5 \xC0"},
    {"123456789012345", "1", ',', "123456789012345 \xC0"},
    {"999999999999999,9", "1", ',', "1E15 \xC0"},
    {"12345678901234567", "1", ',', "1,23456789012346E16 \xC0"},
    {"1e20", "1", ',', "1E20 \xC0"},
    {"5", "0,0001", ',', "50000 \xC0"},
    {"-0", "5", ',', "0 \xC0"},
    {"1e-300", "1e300", ',', "0 \xC0"},
    {"1e-310", "1", ',', "9,99999999999997E-311 \xC0"},
    {"10", "4", '.', "2.5 \xC0"},
    {"2,5", "1", '.', "EConvertError"},
    {"", "", ',', "EConvertError"},
    {"abc", "1e400", ',', "EConvertError"},
    {"1e400", "abc", ',', "EOverflow"},
    {"1", "abc", ',', "EConvertError"},
    {"1", "1e400", ',', "EOverflow"},
    {"1e500", "1", ',', "EOverflow"},
    {"1e4999", "1", ',', "EConvertError"},
    {"1e5000", "1", ',', "EConvertError"},
    {"5", "0", ',', "EZeroDivide"},
    {"5", "-0", ',', "EZeroDivide"},
    {"5", ",", ',', "EZeroDivide"},
    {"5", "1e-400", ',', "EZeroDivide"},
    {"0", "0", ',', "EInvalidOp"},
    {",", ",", ',', "EInvalidOp"},
    {"1e300", "1e-300", ',', "EOverflow"},
    {"1,7976931348623157e308", "1", ',', "1,79769313486232E308 \xC0"},
    {"1,7976931348623157e308", "0,5", ',', "EOverflow"},
    {"999999999999999", "1", ',', "999999999999999 \xC0"},
    {"9999999999999999", "1", ',', "1E16 \xC0"},
    {"0,00009999999999999999", "1", ',', "0,0001 \xC0"},
};

TEST(ExtendedModel, CalculatesTheDocumentedClicks) {
  for (const Click& c : kClicks) {
    SCOPED_TRACE(std::string(c.voltage) + " / " + std::string(c.resistance));
    const model::CalculationOutcome outcome = model::calculate(c.voltage, c.resistance, c.separator);
    EXPECT_EQ(model::click_answer(outcome), c.outcome);
  }
}

}  // namespace
