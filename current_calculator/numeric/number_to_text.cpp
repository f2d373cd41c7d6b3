#include "numeric/number_to_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/powers_of_ten.h"

namespace numeric {
namespace {

constexpr int kLowestPower = -330;  // below the smallest subnormal, 4.9e-324
constexpr int kHighestPower = 310;  // above the largest double, 1.8e308
constexpr int kPowerCount = kHighestPower - kLowestPower + 1;

// 10^n cut to 64 significant bits, with a mark when the cut dropped anything.
// A double compared with such an entry compares as with the exact power:
// being 53 bits wide, it is either at most the cut value or above the exact one.
constexpr std::array<detail::Normalized, kPowerCount> truncated_powers_of_ten() {
  std::array<detail::Normalized, kPowerCount> table{};
  detail::BigNat five_power;  // 5^n
  five_power.limb[0] = 1;
  five_power.size = 1;
  for (int n = 0; n <= kHighestPower; ++n) {
    table[n - kLowestPower] = detail::truncate_to_64_bits(five_power, n, false);
    detail::multiply_small(five_power, 5);
  }
  // 10^−m = ⌊2^K / 5^m⌋ · 2^(−K−m) plus a never-zero rest, since 5 divides no
  // power of two. K leaves at least 64 bits in the quotient.
  constexpr int kNumeratorBits = 900;
  detail::BigNat quotient;
  quotient.size = kNumeratorBits / 32 + 1;
  quotient.limb[kNumeratorBits / 32] = 1u << (kNumeratorBits % 32);
  for (int m = 1; m <= -kLowestPower; ++m) {
    detail::divide_small(quotient, 5);
    table[-m - kLowestPower] = detail::truncate_to_64_bits(quotient, -kNumeratorBits - m, true);
  }
  return table;
}

constexpr std::array<detail::Normalized, kPowerCount> kTruncatedPowers = truncated_powers_of_ten();

struct Binary {
  std::uint64_t significand;  // top bit set
  int exponent;               // value = significand × 2^(exponent − 63)
};

Binary normalize(double magnitude) noexcept {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = biased - 1023;
  if (biased == 0) {
    exponent = -1022;  // subnormal: no hidden bit
  } else {
    significand |= std::uint64_t{1} << 52;
  }
  while (!(significand & (std::uint64_t{1} << 52))) {
    significand <<= 1;
    --exponent;
  }
  return {significand << 11, exponent};
}

bool at_least_power_of_ten(Binary x, int n) noexcept {
  const detail::Normalized& power = kTruncatedPowers[n - kLowestPower];
  if (x.exponent != power.exponent) return x.exponent > power.exponent;
  if (x.significand != power.significand) return x.significand > power.significand;
  return !power.inexact;
}

// D with 10^(D−1) ≤ magnitude < 10^D, exactly.
int decimal_exponent(double magnitude) noexcept {
  const Binary x = normalize(magnitude);
  // ⌊e · log10 2⌋ for |e| ≤ 1650; 2^e ≤ x < 2^(e+1) leaves D − 1 one of two.
  const int low = (x.exponent * 78913) >> 18;
  return at_least_power_of_ten(x, low + 1) ? low + 2 : low + 1;
}

constexpr std::uint64_t kTenTo15 = 1000000000000000u;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

struct Digits {
  // d1 … dn and room for unaligned 16-byte copies beyond them.
  char digit[32];
  int count;     // n: 1 … 15, the first not zero
  int exponent;  // D
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of value < 10^8, two at a time.
void write_eight_digits(char* out, std::uint32_t value) noexcept {
  for (int i = 6; i >= 0; i -= 2) {
    std::memcpy(out + i, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
}

Digits significant_digits(double magnitude) noexcept {
  int d = decimal_exponent(magnitude);
  std::uint64_t integer = 0;
  {
    ScopedExtendedArithmetic settings;
    Extended wide = magnitude;
    hold_under_settings(wide);
    const Extended scaled = scale_by_power_of_ten(wide, 18 - d);
    // Below 2^63 by construction; adding 2^63 leaves one unit in the last
    // place, so the addition itself rounds to an integer, ties to even, and
    // the integer is the significand less its top bit. (A conversion to an
    // integer type would reload the control word twice.)
    constexpr Extended kTwoTo63 = 9223372036854775808.0L;
    Extended sum = scaled + kTwoTo63;
    hold_under_settings(sum);
    integer = bits_of(sum).significand - (std::uint64_t{1} << 63);
  }
  if (integer >= kTenTo18) {
    integer /= 10;
    ++d;
  }
  std::uint64_t leading = integer / 1000;  // first 15 of the 18 digits
  if ((integer / 100) % 10 >= 5 && ++leading == kTenTo15) {
    leading = kTenTo15 / 10;
    ++d;
  }
  Digits digits{};
  digits.exponent = d;
  // 15 digits as 16 with a leading zero, then that zero dropped.
  char sixteen[16];
  write_eight_digits(sixteen, static_cast<std::uint32_t>(leading / 100000000));
  write_eight_digits(sixteen + 8, static_cast<std::uint32_t>(leading % 100000000));
  std::memcpy(digits.digit, sixteen + 1, 15);
  int count = 15;
  while (digits.digit[count - 1] == '0') --count;
  digits.count = count;
  return digits;
}

char* write_exponent(char* out, int value) noexcept {
  if (value < 0) {
    *out++ = '-';
    value = -value;
  }
  if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
  if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

}  // namespace

// Digits are moved in fixed blocks of 16 (one instruction each); the bytes
// beyond the text land in the caller's scratch room.
std::size_t format_general(double value, char decimal_separator, char* const out) noexcept {
  char* p = out;
  if (value == 0) {
    *p++ = '0';
    return 1;
  }
  if (std::signbit(value)) *p++ = '-';
  const Digits digits = significant_digits(std::fabs(value));
  const int d = digits.exponent;
  const int n = digits.count;
  if (d > 15 || d < -3) {
    *p++ = digits.digit[0];
    if (n > 1) {
      *p++ = decimal_separator;
      std::memcpy(p, digits.digit + 1, 16);
      p += n - 1;
    }
    *p++ = 'E';
    p = write_exponent(p, d - 1);
  } else if (d >= 1) {
    std::memcpy(p, digits.digit, 16);
    if (n > d) {
      p += d;
      *p++ = decimal_separator;
      std::memcpy(p, digits.digit + d, 16);
      p += n - d;
    } else {
      std::memcpy(p + n, "000000000000000", 16);
      p += d;
    }
  } else {
    std::memcpy(p, "0,000000", 8);
    p[1] = decimal_separator;
    p += 2 - d;
    std::memcpy(p, digits.digit, 16);
    p += n;
  }
  return static_cast<std::size_t>(p - out);
}

std::string format_general(double value, char decimal_separator) {
  char buffer[kGeneralFormatBufferSize];
  return std::string(buffer, format_general(value, decimal_separator, buffer));
}

}  // namespace numeric
