#pragma once
// The calculator's number rules computed exactly: big integers for every
// value, one explicit rounding per extended or double operation, and no
// floating point anywhere. The differential tests hold the numeric core
// against this; it shares no code with the core, so that a slip in one does
// not hide the same slip in the other.

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// A binary floating-point format: `precision` significand bits, normal
// numbers from 2^min_exponent up to below 2^(max_exponent + 1), subnormals
// below that on the grid 2^(min_exponent − precision + 1).
struct Format {
  int precision;
  int min_exponent;
  int max_exponent;
};
inline constexpr Format kExtendedFormat{64, -16382, 16383};
inline constexpr Format kDoubleFormat{53, -1022, 1023};

// An exact value ±significand × 2^exponent; a zero significand is a signed
// zero. Not normalised: equal values may have different fields.
struct Dyadic {
  bool negative = false;
  mpz_class significand;
  std::int64_t exponent = 0;
};

// A rounded result; `overflow` means the value lies beyond the format's
// range (an x87 with overflow masked would give infinity), and `value` is
// then meaningless.
struct Rounded {
  Dyadic value;
  bool overflow = false;
};

// ±numerator / denominator × 2^exponent rounded to `format`, to nearest with
// ties to even, subnormals on their fixed grid. Needs numerator ≥ 0 and
// denominator > 0.
Rounded round_quotient(const Format& format, bool negative, const mpz_class& numerator,
                       const mpz_class& denominator, std::int64_t exponent);

// The exact value rounded once into `format`.
Rounded round_value(const Format& format, const Dyadic& exact);

// One rounded operation each, as the x87 performs them in `format`.
Rounded multiply(const Format& format, const Dyadic& a, const Dyadic& b);
Rounded divide(const Format& format, const Dyadic& a, const Dyadic& b);  // b not zero
Rounded add(const Format& format, const Dyadic& a, const Dyadic& b);     // a, b of one sign

// The fields of an x87 extended value, laid out as the core's
// numeric::ExtendedBits; a copy of our own, as the model shares no code.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  friend bool operator==(ExtendedBits a, ExtendedBits b) {
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
  }
  friend bool operator!=(ExtendedBits a, ExtendedBits b) { return !(a == b); }
};

// Encodings of values that are representable in the target format (throws
// std::logic_error otherwise), and their exact decodings. Decoding throws
// for infinities and NaNs.
ExtendedBits extended_bits(const Dyadic& value);
Dyadic from_extended_bits(ExtendedBits bits);
std::uint64_t double_bits(const Dyadic& value);
Dyadic from_double_bits(std::uint64_t bits);

// The nearest extended value to 10^(first + step·index), as each scaling
// table holds it: units 10^0..10^31, thirty-twos 10^(32·j) for j < 16,
// five-hundred-twelves 10^(512·i) for i < 10.
ExtendedBits power_of_ten_unit(int index);
ExtendedBits power_of_ten_thirty_two(int index);
ExtendedBits power_of_ten_five_hundred_twelve(int index);

// x multiplied (k > 0) or divided (k < 0) by 10^(|k| mod 32), then by
// 10^(32·(⌊|k|/32⌋ mod 16)) and 10^(512·⌊|k|/512⌋) when their index is not
// zero, each step rounded to extended. Needs |k| < 5120.
Rounded scale_by_power_of_ten(const Dyadic& x, std::int64_t k);

// Text to extended: the form rules, M built digit by digit with each ×10 and
// each +digit rounded, the three scaling steps, zero for k ≤ −5120, rejection
// when any step leaves the extended range, the sign last.
struct ParseOutcome {
  bool accepted;
  ExtendedBits bits;  // meaningful only when accepted
};
ParseOutcome parse(std::string_view text, char decimal_separator);

// The store of an extended value to double, to nearest even.
struct StoreOutcome {
  bool overflow;
  std::uint64_t bits;  // meaningful only without overflow
};
StoreOutcome store_double(ExtendedBits value);

enum class DivisionStatus { ok, zero_divide, invalid, overflow };
struct DivisionOutcome {
  DivisionStatus status;
  std::uint64_t bits;  // the stored quotient; meaningful only when ok
};
// dividend / divisor of finite doubles (bit patterns): rounded to extended,
// then stored to double.
DivisionOutcome divide_doubles(std::uint64_t dividend_bits, std::uint64_t divisor_bits);

// The general format with 15 significant digits of a finite double.
std::string format_general(std::uint64_t double_bits, char decimal_separator);

// The first decimal digits of a finite non-zero double's magnitude as the
// format computes them before cutting to 15: the rounded integer near
// |v| × 10^(18−D) (after the reduction of 10^18) and D. Exposed so that
// tests can aim at the 16th-digit rule.
struct EighteenDigits {
  std::uint64_t integer;  // 10^17 ≤ integer < 10^18
  int exponent;           // D
};
EighteenDigits eighteen_digits(std::uint64_t double_bits);

// The whole click: both texts converted and stored, the division, the
// result text with " А" (code page 1251) appended.
enum class Outcome { ok, convert_error, overflow, zero_divide, invalid_op };
struct CalculationOutcome {
  Outcome kind;
  std::string caption;  // only for ok
};
CalculationOutcome calculate(std::string_view voltage_text, std::string_view resistance_text,
                             char decimal_separator);

// The error kind's name as the platform spells it ("EOverflow"), or "ok".
const char* outcome_name(Outcome kind);

// The caption for a result, else the error kind's name: the one string the
// core's click is compared with (see core_click.h) and golden_rows.txt holds.
std::string click_answer(const CalculationOutcome& outcome);

}  // namespace model
