/*
 * Carries two input texts through to a result caption using GMP integers, with each rounding made
 * explicit. calculate runs parse and store_double on each text, gives both bit patterns to
 * divide_doubles and formats the quotient with format_general. The arithmetic functions form an
 * exact product, quotient or sum and hand it to round_quotient, which picks a quantum and rounds
 * half to even. Stages exchange raw extended or double bits, so each sees just what its format can
 * hold. The only shared state is constant tables, built on first use.
 */
#include "extended_model.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

namespace model {
namespace {

// Zero needs its own case because mpz_sizeinbase reports 1 for it, not 0.
std::int64_t bit_length(const mpz_class& x) {
  return x == 0 ? 0 : static_cast<std::int64_t>(mpz_sizeinbase(x.get_mpz_t(), 2));
}

// The shift must not be negative: the cast to an unsigned bit count would turn it into a huge one.
// Callers test the sign or subtract the smaller exponent first.
mpz_class shifted_left(const mpz_class& x, std::int64_t shift) {
  mpz_class result;
  mpz_mul_2exp(result.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  return result;
}

mpz_class power(unsigned long base, unsigned long exponent) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), base, exponent);
  return result;
}

void require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

// Overflow is judged after rounding, since rounding up can carry into a new leading bit. For
// double, 53 one bits at quantum 971 may round up to 2^53, and 54 - 1 + 971 = 1024 exceeds 1023.
Rounded finish(const Format& format, bool negative, mpz_class integer, std::int64_t quantum) {
  Rounded result{Dyadic{negative, std::move(integer), quantum}, false};
  const mpz_class& kept = result.value.significand;
  if (kept != 0 && bit_length(kept) - 1 + quantum > format.max_exponent) result.overflow = true;
  return result;
}

// The quantum: the weight of the last significand bit of a value whose
// leading bit weighs 2^top, never finer than the subnormal grid.
std::int64_t quantum_of(const Format& format, std::int64_t top) {
  // For double, top = 0 gives quantum -52, while top = -1060 is raised to -1022 and gives -1074,
  // so tiny values lose bits instead of getting a finer grid.
  return std::max<std::int64_t>(top, format.min_exponent) - (format.precision - 1);
}

// numerator × 2^exponent: the same rounding with shifts and bit tests in
// place of a division (products and sums come this way).
Rounded round_integer(const Format& format, bool negative, const mpz_class& numerator, std::int64_t exponent) {
  const std::int64_t quantum = quantum_of(format, bit_length(numerator) - 1 + exponent);
  // Nothing lies below the quantum here, so the left shift is exact and no rounding is needed.
  if (quantum <= exponent) return finish(format, negative, shifted_left(numerator, exponent - quantum), quantum);
  const auto dropped = static_cast<mp_bitcnt_t>(quantum - exponent);
  mpz_class integer;
  mpz_tdiv_q_2exp(integer.get_mpz_t(), numerator.get_mpz_t(), dropped);
  // The highest dropped bit is worth exactly half a quantum. dropped is at least 1 here, so the
  // index cannot wrap.
  const bool half = mpz_tstbit(numerator.get_mpz_t(), dropped - 1) != 0;
  // A lowest set bit under the half bit means the dropped part is more than a bare half. Dropping
  // two bits of 1011 (2.75) gives 3, whereas 1010 (2.5) is a tie and stays at the even 2.
  const bool below_half = mpz_scan1(numerator.get_mpz_t(), 0) < dropped - 1;
  if (half && (below_half || mpz_odd_p(integer.get_mpz_t()))) ++integer;
  return finish(format, negative, std::move(integer), quantum);
}

}  // namespace

Rounded round_quotient(const Format& format, bool negative, const mpz_class& numerator,
                       const mpz_class& denominator, std::int64_t exponent) {
  require(numerator >= 0 && denominator > 0, "round_quotient: needs n >= 0, d > 0");
  // Zero has no leading bit to derive a quantum from, so it leaves early and keeps its sign.
  if (numerator == 0) return {Dyadic{negative, 0, 0}, false};
  if (denominator == 1) return round_integer(format, negative, numerator, exponent);

  // top = ⌊log2(numerator / denominator)⌋, exactly.
  std::int64_t top = bit_length(numerator) - bit_length(denominator);
  // The difference of bit lengths is either the wanted logarithm or one too high; comparing
  // against the shifted operand settles which. For 5/3 the lengths give 3 - 2 = 1, but 5 < 3·2, so
  // top becomes 0.
  const bool below = top >= 0 ? numerator < shifted_left(denominator, top)
                              : shifted_left(numerator, -top) < denominator;
  if (below) --top;
  top += exponent;

  const std::int64_t quantum = quantum_of(format, top);
  const std::int64_t shift = exponent - quantum;  // value / 2^quantum = n · 2^shift / d

  mpz_class scaled_numerator = numerator;
  mpz_class scaled_denominator = denominator;
  // Scaling up one side or the other, never shifting right, keeps every bit until the division.
  if (shift >= 0) {
    scaled_numerator = shifted_left(numerator, shift);
  } else {
    scaled_denominator = shifted_left(denominator, -shift);
  }
  mpz_class integer;
  mpz_class remainder;
  mpz_fdiv_qr(integer.get_mpz_t(), remainder.get_mpz_t(), scaled_numerator.get_mpz_t(),
              scaled_denominator.get_mpz_t());
  // Doubling the remainder compares it with half the divisor without a fraction. 7/2 leaves 3
  // remainder 1, a tie, and the odd 3 goes up to 4.
  const int versus_half = cmp(remainder * 2, scaled_denominator);
  if (versus_half > 0 || (versus_half == 0 && mpz_odd_p(integer.get_mpz_t()))) ++integer;
  return finish(format, negative, std::move(integer), quantum);
}

Rounded round_value(const Format& format, const Dyadic& exact) {
  return round_quotient(format, exact.negative, exact.significand, 1, exact.exponent);
}

// The product is formed in full before the single rounding, and the sign rule holds for zero
// operands too.
Rounded multiply(const Format& format, const Dyadic& a, const Dyadic& b) {
  return round_quotient(format, a.negative != b.negative, a.significand * b.significand, 1,
                        a.exponent + b.exponent);
}

Rounded divide(const Format& format, const Dyadic& a, const Dyadic& b) {
  require(b.significand != 0, "divide: zero divisor");
  return round_quotient(format, a.negative != b.negative, a.significand, b.significand,
                        a.exponent - b.exponent);
}

Rounded add(const Format& format, const Dyadic& a, const Dyadic& b) {
  // Magnitudes are simply summed below, which is right only for equal signs; a zero operand is let
  // through with either sign because it is never summed.
  require(a.negative == b.negative || a.significand == 0 || b.significand == 0,
          "add: only values of one sign");
  if (a.significand == 0) return round_value(format, b);
  if (b.significand == 0) return round_value(format, a);
  // Aligning to the smaller exponent makes both shifts non-negative and the sum exact: 3·2^2 +
  // 1·2^0 becomes 12 + 1 at exponent 0.
  const std::int64_t low = std::min(a.exponent, b.exponent);
  const mpz_class sum =
      shifted_left(a.significand, a.exponent - low) + shifted_left(b.significand, b.exponent - low);
  return round_quotient(format, a.negative, sum, 1, low);
}

namespace {

// The magnitude counted in units of 2^weight: |value| = result × 2^weight.
// Throws when the value is not a whole number of such units.
mpz_class significand_at(const Dyadic& value, std::int64_t weight) {
  const std::int64_t shift = value.exponent - weight;
  if (shift >= 0) return shifted_left(value.significand, shift);
  // A right shift loses nothing only if at least that many trailing bits are zero. 12 in units of
  // 2^2 passes, with its lowest set bit at 2, and gives 3; 10 would throw. Callers have already
  // excluded zero.
  require(mpz_scan1(value.significand.get_mpz_t(), 0) >= static_cast<mp_bitcnt_t>(-shift),
          "value not representable in the format");
  mpz_class result;
  mpz_tdiv_q_2exp(result.get_mpz_t(), value.significand.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
  return result;
}

// The width check keeps mpz_export within the one word it is given. result starts at 0 because
// mpz_export writes no word for a zero value.
std::uint64_t to_u64(const mpz_class& x) {
  require(x >= 0 && bit_length(x) <= 64, "field wider than 64 bits");
  std::uint64_t result = 0;
  mpz_export(&result, nullptr, -1, sizeof result, 0, 0, x.get_mpz_t());
  return result;
}

// Uses mpz_import because the mpz_class constructors take unsigned long, which can be narrower
// than 64 bits.
mpz_class from_u64(std::uint64_t x) {
  mpz_class result;
  mpz_import(result.get_mpz_t(), 1, -1, sizeof x, 0, 0, &x);
  return result;
}

// The biased exponent and the significand field (`precision` bits including
// the leading bit) of a value in `format`; biased 0 for subnormals.
struct Fields {
  std::int64_t biased;
  mpz_class significand;
};

// Finds the leading bit's weight, then restates the significand so that it fills the field, so any
// equivalent Dyadic encodes the same way. 1 as a double has top 0, biased exponent 1023 and
// significand 2^52. A subnormal rounded up to 2^min_exponent takes the normal branch with biased
// exponent 1.
Fields encode(const Format& format, const Dyadic& value) {
  if (value.significand == 0) return {0, 0};
  const std::int64_t top = bit_length(value.significand) - 1 + value.exponent;
  require(top <= format.max_exponent, "value beyond the format's range");
  const std::int64_t bias = format.max_exponent;
  if (top >= format.min_exponent) {
    return {top + bias, significand_at(value, top - (format.precision - 1))};
  }
  return {0, significand_at(value, format.min_exponent - (format.precision - 1))};
}

}  // namespace

ExtendedBits extended_bits(const Dyadic& value) {
  const Fields fields = encode(kExtendedFormat, value);
  // The leading bit stays in the significand, as extended stores it explicitly: 1 becomes 2^63
  // with exponent field 0x3FFF. encode's range check caps the field at 0x7FFE, so it cannot run
  // into the sign bit.
  return {to_u64(fields.significand),
          static_cast<std::uint16_t>((value.negative ? 0x8000 : 0) | fields.biased)};
}

Dyadic from_extended_bits(ExtendedBits bits) {
  const int biased = bits.sign_exponent & 0x7FFF;
  require(biased != 0x7FFF, "extended infinity or NaN");
  const bool negative = (bits.sign_exponent & 0x8000) != 0;
  // The integer bit is explicit; a biased exponent of zero weighs as one.
  const int exponent = (biased == 0 ? 1 : biased) - kExtendedFormat.max_exponent - 63;
  return {negative, from_u64(bits.significand), exponent};
}

std::uint64_t double_bits(const Dyadic& value) {
  const Fields fields = encode(kDoubleFormat, value);
  // Masks off the leading bit of normal numbers, which the double format implies through a
  // non-zero exponent field; subnormals do not have it set.
  const std::uint64_t fraction = to_u64(fields.significand) & ((std::uint64_t{1} << 52) - 1);
  return (value.negative ? std::uint64_t{1} << 63 : 0) |
         (static_cast<std::uint64_t>(fields.biased) << 52) | fraction;
}

Dyadic from_double_bits(std::uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  require(biased != 0x7FF, "double infinity or NaN");
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) significand |= std::uint64_t{1} << 52;
  // Biased exponents 0 and 1 share the exponent 1 - 1023 - 52 = -1074, so subnormals continue the
  // grid of the smallest normals.
  const int exponent = (biased == 0 ? 1 : biased) - kDoubleFormat.max_exponent - 52;
  return {(bits >> 63) != 0, from_u64(significand), exponent};
}

namespace {

// 10^n = 5^n · 2^n, rounded once.
Dyadic nearest_power_of_ten(unsigned n) {
  // The factor 2^n goes into the exponent, so only 5^n can need rounding; it fits 64 bits up to n
  // = 27. Overflow can be ignored, since the largest table entry, 10^4608, is well inside the
  // extended range.
  return round_quotient(kExtendedFormat, false, power(5, n), 1, n).value;
}

template <std::size_t N>
std::array<Dyadic, N> powers_of_ten(unsigned step) {
  std::array<Dyadic, N> table;
  for (std::size_t i = 0; i < N; ++i) table[i] = nearest_power_of_ten(step * static_cast<unsigned>(i));
  return table;
}

// Each table lives until the program ends, so scale_by_power_of_ten may keep pointers into it.
const std::array<Dyadic, 32>& units() {
  static const auto table = powers_of_ten<32>(1);
  return table;
}
const std::array<Dyadic, 16>& thirty_twos() {
  static const auto table = powers_of_ten<16>(32);
  return table;
}
const std::array<Dyadic, 10>& five_hundred_twelves() {
  static const auto table = powers_of_ten<10>(512);
  return table;
}

}  // namespace

// at() throws for an index outside the table, including a negative one, which converts to a huge
// size.
ExtendedBits power_of_ten_unit(int index) { return extended_bits(units().at(index)); }
ExtendedBits power_of_ten_thirty_two(int index) { return extended_bits(thirty_twos().at(index)); }
ExtendedBits power_of_ten_five_hundred_twelve(int index) {
  return extended_bits(five_hundred_twelves().at(index));
}

// Splits |k| over the three tables: 1000 = 8 + 32·15 + 512·1. The units step runs even for 10^0,
// so the result is rounded to extended for k = 0 as well. The order of the factors matters because
// each step rounds.
Rounded scale_by_power_of_ten(const Dyadic& x, std::int64_t k) {
  const auto magnitude = static_cast<std::size_t>(k < 0 ? -k : k);
  // Below 5120 the last index is at most 9, the end of its table, which operator[] would not
  // check.
  require(magnitude < 5120, "scale_by_power_of_ten: |k| >= 5120");
  const Dyadic* steps[3] = {&units()[magnitude % 32], nullptr, nullptr};
  if ((magnitude / 32) % 16 != 0) steps[1] = &thirty_twos()[(magnitude / 32) % 16];
  if (magnitude / 512 != 0) steps[2] = &five_hundred_twelves()[magnitude / 512];
  Rounded result{x, false};
  for (const Dyadic* factor : steps) {
    if (factor == nullptr) continue;
    // A negative k divides by the positive power; multiplying by a rounded reciprocal could give
    // different last bits.
    result = k >= 0 ? multiply(kExtendedFormat, result.value, *factor)
                    : divide(kExtendedFormat, result.value, *factor);
    if (result.overflow) return result;
  }
  return result;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text split into its parts by the form rules; `valid` false when the
// text breaks them.
struct Form {
  bool valid = false;
  bool negative = false;
  // Both views point into the text given to read_form and must not outlive it.
  std::string_view integer_digits;
  std::string_view fraction_digits;
  std::int64_t exponent = 0;  // X, with its sign
};

// Moves one cursor forward through spaces, sign, digits, separator, digits, exponent and trailing
// spaces. Each part takes what it can, and the text is valid only if the cursor ends at its end,
// so the stages need no error paths of their own.
Form read_form(std::string_view text, char separator) {
  Form form;
  std::size_t at = 0;
  const auto here = [&] { return at < text.size() ? text[at] : '\0'; };
  const auto more = [&] { return at < text.size(); };
  const auto digits_from = [&](std::size_t start) { return text.substr(start, at - start); };

  while (more() && here() == ' ') ++at;
  if (more() && (here() == '+' || here() == '-')) form.negative = text[at++] == '-';

  std::size_t start = at;
  while (more() && is_digit(here())) ++at;
  form.integer_digits = digits_from(start);
  bool has_separator = false;
  if (more() && here() == separator) {
    has_separator = true;
    start = ++at;
    while (more() && is_digit(here())) ++at;
    form.fraction_digits = digits_from(start);
  }
  // A lone separator passes and later reads as zero, while an empty text, a bare sign or a space
  // after the sign fails here.
  if (form.integer_digits.empty() && !has_separator) return form;

  if (more() && (here() == 'E' || here() == 'e')) {
    ++at;
    bool exponent_negative = false;
    if (more() && (here() == '+' || here() == '-')) exponent_negative = text[at++] == '-';
    // A digit is taken only while the exponent read so far is below 500.
    std::int64_t exponent = 0;
    while (more() && is_digit(here()) && exponent < 500) exponent = exponent * 10 + (text[at++] - '0');
    // The cut-off admits up to 4999, as 499 still takes a digit. For 5000 the loop stops at 500
    // and the leftover 0 makes the text invalid below. An E without digits counts as exponent 0.
    form.exponent = exponent_negative ? -exponent : exponent;
  }
  while (more() && here() == ' ') ++at;
  form.valid = at == text.size();
  return form;
}

const Dyadic& small_integer(int n) {
  static const std::array<Dyadic, 11> table = [] {
    std::array<Dyadic, 11> values;
    for (int i = 0; i <= 10; ++i) values[i] = Dyadic{false, i, 0};
    return values;
  }();
  return table.at(n);
}

}  // namespace

ParseOutcome parse(std::string_view text, char decimal_separator) {
  constexpr ParseOutcome kRejected{false, {0, 0}};
  const Form form = read_form(text, decimal_separator);
  if (!form.valid) return kRejected;

  Dyadic m;  // +0
  // Both digit runs form one integer, and k makes up for the separator: 1.25E1 gives m = 125 and k
  // = 1 - 2 = -1, hence 12.5.
  for (std::string_view digits : {form.integer_digits, form.fraction_digits}) {
    for (char c : digits) {
      // Multiplying and adding round separately, so a long digit string can end on a different
      // last bit than a single rounding of the whole number would give.
      Rounded step = multiply(kExtendedFormat, m, small_integer(10));
      if (step.overflow) return kRejected;
      step = add(kExtendedFormat, step.value, small_integer(c - '0'));
      if (step.overflow) return kRejected;
      m = step.value;
    }
  }

  const std::int64_t k = form.exponent - static_cast<std::int64_t>(form.fraction_digits.size());
  Dyadic value;  // +0 for k ≤ −5120
  // Long fractions can push k below the limit that scale_by_power_of_ten accepts. The other side
  // needs no test, because the exponent read is at most 4999.
  if (k > -5120) {
    const Rounded scaled = scale_by_power_of_ten(m, k);
    if (scaled.overflow) return kRejected;
    value = scaled.value;
  }
  // m stays non-negative until here, which meets add's one-sign rule. Setting the sign last also
  // gives -0 for a negative zero text.
  value.negative = form.negative;
  return {true, extended_bits(value)};
}

StoreOutcome store_double(ExtendedBits value) {
  // This is a second rounding, from 64 to 53 bits, so the result can differ from rounding the
  // exact value straight to double.
  const Rounded stored = round_value(kDoubleFormat, from_extended_bits(value));
  if (stored.overflow) return {true, 0};
  return {false, double_bits(stored.value)};
}

DivisionOutcome divide_doubles(std::uint64_t dividend_bits, std::uint64_t divisor_bits) {
  const Dyadic dividend = from_double_bits(dividend_bits);
  const Dyadic divisor = from_double_bits(divisor_bits);
  // Tested before divide, which throws on a zero divisor. 0/0 is invalid and any other dividend is
  // zero_divide, whatever the signs.
  if (divisor.significand == 0) {
    return {dividend.significand == 0 ? DivisionStatus::invalid : DivisionStatus::zero_divide, 0};
  }
  const Rounded quotient = divide(kExtendedFormat, dividend, divisor);
  // Doubles cannot reach the extended range limits by one division.
  require(!quotient.overflow, "extended quotient of doubles overflowed");
  const StoreOutcome stored = store_double(extended_bits(quotient.value));
  if (stored.overflow) return {DivisionStatus::overflow, 0};
  return {DivisionStatus::ok, stored.bits};
}

namespace {

const mpz_class& power_of_ten(std::size_t n) {
  static const std::vector<mpz_class> table = [] {
    // 800 entries cover any double: the longest integer that decimal_exponent measures is a 53-bit
    // significand times 5^1074, at most 767 digits.
    std::vector<mpz_class> powers(800);
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  return table.at(n);
}

// Number of decimal digits of a positive integer.
std::int64_t decimal_length(const mpz_class& x) {
  std::size_t length = mpz_sizeinbase(x.get_mpz_t(), 10);  // exact or one too many
  // If 999 were reported as 4 digits, 999 < 10^3 corrects it to 3.
  if (x < power_of_ten(length - 1)) --length;
  return static_cast<std::int64_t>(length);
}

// D with 10^(D−1) ≤ |v| < 10^D: |v| = s·2^e is the integer s·2^e, or
// s·5^−e / 10^−e, whose decimal length tells D exactly.
int decimal_exponent(const Dyadic& v) {
  if (v.exponent >= 0) return static_cast<int>(decimal_length(shifted_left(v.significand, v.exponent)));
  const mpz_class scaled = v.significand * power(5, static_cast<unsigned long>(-v.exponent));
  // 0.5 = 1·2^-1 scales to 5, one digit, so D = 1 - 1 = 0, matching 0.1 ≤ 0.5 < 1.
  return static_cast<int>(decimal_length(scaled) + v.exponent);
}

// The value rounded to an integer, ties to even.
mpz_class nearest_integer(const Dyadic& v) {
  if (v.exponent >= 0) return shifted_left(v.significand, v.exponent);
  // One whole unit is 2^-exponent steps of the significand, so 5·2^-1 divides as 5 by 2, ties and
  // goes to the even 2.
  const mpz_class unit = shifted_left(1, -v.exponent);
  mpz_class integer;
  mpz_class remainder;
  mpz_fdiv_qr(integer.get_mpz_t(), remainder.get_mpz_t(), v.significand.get_mpz_t(), unit.get_mpz_t());
  const int versus_half = cmp(remainder * 2, unit);
  if (versus_half > 0 || (versus_half == 0 && mpz_odd_p(integer.get_mpz_t()))) ++integer;
  return integer;
}

}  // namespace

EighteenDigits eighteen_digits(std::uint64_t bits) {
  Dyadic magnitude = from_double_bits(bits);
  require(magnitude.significand != 0, "eighteen_digits: zero");
  magnitude.negative = false;
  int d = decimal_exponent(magnitude);
  // D runs from -323 to 309 for doubles, so the power stays between -291 and 341.
  const Rounded scaled = scale_by_power_of_ten(magnitude, 18 - d);
  require(!scaled.overflow, "scaled double overflowed");
  mpz_class integer = nearest_integer(scaled.value);
  // Rounding can reach 10^18, which has 19 digits; dividing by 10 and raising D restores eighteen
  // without changing the value.
  if (integer >= power_of_ten(18)) {
    integer /= 10;
    ++d;
  }
  // |v|·10^(18−D) lies in [10^17, 10^18); the three rounded steps move it by
  // far less than one unit, so nothing else can come out.
  require(integer >= power_of_ten(17) && integer < power_of_ten(18),
          "eighteen_digits: rounded product outside [10^17, 10^18)");
  return {to_u64(integer), d};
}

std::string format_general(std::uint64_t bits, char decimal_separator) {
  const Dyadic v = from_double_bits(bits);
  // Negative zero also prints without a sign.
  if (v.significand == 0) return "0";

  const EighteenDigits eighteen = eighteen_digits(bits);
  std::string digits = std::to_string(eighteen.integer);  // 18 digits
  int d = eighteen.exponent;
  // Only the 16th digit decides and a 5 goes up, unlike the half-to-even rule elsewhere; the 17th
  // and 18th digits are not looked at.
  if (digits[15] >= '5') {
    // Add one in the 15th place, carrying leftwards.
    int at = 14;
    while (at >= 0 && digits[at] == '9') digits[at--] = '0';
    if (at >= 0) {
      ++digits[at];
    } else {
      digits.insert(digits.begin(), '1');  // all fifteen were nines
      ++d;
    }
  }
  // Also drops the extra digit left by a carry out of all nines. The first digit is never zero, so
  // stripping zeros stops with at least one left.
  digits.resize(15);
  while (digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());

  std::string text = v.negative ? "-" : "";
  // The value reads as 0.digits × 10^d. With d = -3 it prints as 0.000123, with d = -4 as 1.23E-5;
  // d = 15 still fits fifteen integer digits, and d = 16 gives 1E15.
  if (d > 15 || d < -3) {
    text += digits[0];
    if (n > 1) text += decimal_separator + digits.substr(1);
    text += 'E';
    text += std::to_string(d - 1);
  } else if (d >= 1) {
    text += digits.substr(0, std::min(n, d));
    // Fills integer places that the stripped digits no longer cover: digits 12 with d = 4 print as
    // 1200.
    if (n < d) text.append(static_cast<std::size_t>(d - n), '0');
    if (n > d) text += decimal_separator + digits.substr(static_cast<std::size_t>(d));
  } else {
    text += '0';
    text += decimal_separator;
    text.append(static_cast<std::size_t>(-d), '0');
    text += digits;
  }
  return text;
}

CalculationOutcome calculate(std::string_view voltage_text, std::string_view resistance_text,
                             char decimal_separator) {
  std::uint64_t stored[2] = {};
  const std::string_view texts[2] = {voltage_text, resistance_text};
  // The voltage is converted and stored before the resistance is read.
  for (int i = 0; i < 2; ++i) {
    const ParseOutcome parsed = parse(texts[i], decimal_separator);
    if (!parsed.accepted) return {Outcome::convert_error, {}};
    const StoreOutcome store = store_double(parsed.bits);
    // Returning inside the loop means a voltage that overflows is reported even if the resistance
    // text is malformed.
    if (store.overflow) return {Outcome::overflow, {}};
    stored[i] = store.bits;
  }
  const DivisionOutcome quotient = divide_doubles(stored[0], stored[1]);
  switch (quotient.status) {
    case DivisionStatus::ok:
      // The suffix is a single code page byte, so the caption is not valid UTF-8 and should be
      // compared as bytes.
      return {Outcome::ok, format_general(quotient.bits, decimal_separator) + " \xC0"};
    case DivisionStatus::zero_divide:
      return {Outcome::zero_divide, {}};
    case DivisionStatus::invalid:
      return {Outcome::invalid_op, {}};
    case DivisionStatus::overflow:
      return {Outcome::overflow, {}};
  }
  throw std::logic_error("calculate: unknown division status");
}

const char* outcome_name(Outcome kind) {
  switch (kind) {
    case Outcome::ok:
      return "ok";
    case Outcome::convert_error:
      return "EConvertError";
    case Outcome::overflow:
      return "EOverflow";
    case Outcome::zero_divide:
      return "EZeroDivide";
    case Outcome::invalid_op:
      return "EInvalidOp";
  }
  return "?";
}

std::string click_answer(const CalculationOutcome& outcome) {
  return outcome.kind == Outcome::ok ? outcome.caption : outcome_name(outcome.kind);
}

}  // namespace model
