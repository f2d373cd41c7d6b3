// The general format: which digits, and where the notation switches.

#include "numeric/number_to_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// 10^n itself (as the nearest double) and the doubles on either side, where
// the decimal exponent changes: 9,99999999999999...E<n-1> rounded to 15
// digits is the power again, so all three are written alike.
std::vector<double> power_and_neighbours(int n) {
  const double power = std::stod("1e" + std::to_string(n));
  return {std::nextafter(power, 0.0), power, std::nextafter(power, 2 * power)};
}

struct Power {
  int n;
  const char* expected;
};

// Across both switches of the notation, at 10^-4 and 10^15.
const Power kPowers[] = {
    {-6, "1E-6"},
    {-5, "1E-5"},
    {-4, "0,0001"},
    {-3, "0,001"},
    {-2, "0,01"},
    {-1, "0,1"},
    {0, "1"},
    {1, "10"},
    {2, "100"},
    {3, "1000"},
    {4, "10000"},
    {5, "100000"},
    {6, "1000000"},
    {7, "10000000"},
    {8, "100000000"},
    {9, "1000000000"},
    {10, "10000000000"},
    {11, "100000000000"},
    {12, "1000000000000"},
    {13, "10000000000000"},
    {14, "100000000000000"},
    {15, "1E15"},
    {16, "1E16"},
};

TEST(FormatGeneral, PowersOfTenAndTheirNeighbours) {
  for (const Power& p : kPowers) {
    for (const double x : power_and_neighbours(p.n)) {
      SCOPED_TRACE(p.n);
      EXPECT_EQ(numeric::format_general(x, ','), p.expected);
    }
  }
}

TEST(FormatGeneral, PowersOfTenBeyondTheFixedRange) {
  for (int n = -307; n <= 308; ++n) {
    if (n >= -6 && n <= 16) continue;  // in kPowers
    for (const double x : power_and_neighbours(n)) {
      SCOPED_TRACE(n);
      EXPECT_EQ(numeric::format_general(x, ','), "1E" + std::to_string(n));
    }
  }
}

TEST(FormatGeneral, LongestTextsFitTheBuffer) {
  // Sign, 15 digits, separator, E, exponent sign and three digits.
  EXPECT_EQ(numeric::format_general(-1.2345678901234567e-300, ','), "-1,23456789012346E-300");
  EXPECT_EQ(numeric::kGeneralFormatMaxLength, 22u);
  // The longest fixed notation: three zeros after the separator.
  EXPECT_EQ(numeric::format_general(-0.00012345678901234567, ','), "-0,000123456789012346");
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
