// The general format: which digits, and where the notation switches.

#include "numeric/number_to_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "numeric/extended.h"

namespace {

struct Case {
  double value;
  const char* expected;
};

const Case kCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {2.5, "2,5"},
    {-1.5, "-1,5"},
    {1.0 / 3.0, "0,333333333333333"},
    {2.0 / 3.0, "0,666666666666667"},
    {0.0001, "0,0001"},
    {0.00001, "1E-5"},
    {0.000012, "1,2E-5"},
    {0.00009999999999999999, "0,0001"},     // rounds up into fixed notation
    {0.000099999999999999, "9,9999999999999E-5"},
    {123456789012345.0, "123456789012345"},
    {999999999999999.0, "999999999999999"},
    {999999999999999.9, "1E15"},           // rounds up out of fixed notation
    {1e15, "1E15"},
    {1e16 - 2, "1E16"},
    {12345678901234567.0, "1,23456789012346E16"},
    {1e20, "1E20"},
    {100.0, "100"},
    {1234.5, "1234,5"},
    {0.1, "0,1"},
    {0.3, "0,3"},
    {5e-324, "4,94065645841247E-324"},
    {std::numeric_limits<double>::max(), "1,79769313486232E308"},
    {-std::numeric_limits<double>::max(), "-1,79769313486232E308"},
    {std::numeric_limits<double>::min(), "2,2250738585072E-308"},
    {9.99999999999997e-311, "9,99999999999997E-311"},
    {1e-310, "9,99999999999997E-311"},
    {1e308, "1E308"},
    {1e-5, "1E-5"},
    {1.5e300, "1,5E300"},
    {0.5e-3, "0,0005"},
    // The 16th digit alone decides: ...4999 is cut, ...5000 carries.
    {0.1234567890123449, "0,123456789012345"},
    {0.1234567890123450, "0,123456789012345"},
    {0.12345678901234651, "0,123456789012347"},
};

TEST(FormatGeneral, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(numeric::format_general(c.value, ','), c.expected);
  }
}

TEST(FormatGeneral, SeparatorIsWrittenAsGiven) {
  EXPECT_EQ(numeric::format_general(2.5, '.'), "2.5");
  EXPECT_EQ(numeric::format_general(1.25e-7, '.'), "1.25E-7");
}

TEST(FormatGeneral, PowersOfTenAndTheirNeighbours) {
  // Where the decimal exponent changes: 10^n itself (as the nearest double)
  // and the doubles on either side. Every one must come out as 1E<n> or
  // 9,99999999999999...E<n-1> rounded to 15 digits, which for doubles this
  // close is 1E<n> again.
  for (int n = -307; n <= 308; ++n) {
    const double power = std::stod("1e" + std::to_string(n));
    for (double x : {std::nextafter(power, 0.0), power, std::nextafter(power, 2 * power)}) {
      SCOPED_TRACE(n);
      std::string expected;
      if (n >= 0 && n <= 14) {
        expected = "1" + std::string(static_cast<std::size_t>(n), '0');
      } else if (n >= -4 && n < 0) {
        expected = "0," + std::string(static_cast<std::size_t>(-n - 1), '0') + "1";
      } else {
        expected = "1E" + std::to_string(n);
      }
      EXPECT_EQ(numeric::format_general(x, ','), expected);
    }
  }
}

TEST(FormatGeneral, NeverLongerThanItsBuffer) {
  EXPECT_EQ(numeric::format_general(-1.2345678901234567e-300, ',').size(),
            numeric::kGeneralFormatMaxLength);
  EXPECT_EQ(numeric::format_general(-0.00012345678901234567, ',').size(), 21u);
}

TEST(FormatGeneral, LeavesCallersControlWordAlone) {
  const std::uint16_t before = numeric::read_control_word();
  numeric::load_control_word(0x0C7F);  // single precision, toward zero
  const std::string text = numeric::format_general(2.0 / 3.0, ',');
  const std::uint16_t during = numeric::read_control_word();
  numeric::load_control_word(before);
  EXPECT_EQ(during, 0x0C7F);
  EXPECT_EQ(text, "0,666666666666667");
}

}  // namespace
