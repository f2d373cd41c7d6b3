#include "numeric/division.h"

namespace numeric {

DivisionResult divide(double dividend, double divisor) noexcept {
  if (divisor == 0) {
    return {0.0, dividend == 0 ? DivisionStatus::invalid : DivisionStatus::zero_divide};
  }
  Extended quotient;
  {
    ScopedExtendedArithmetic settings;
    // The x87 divides to 64 significand bits and rounds again when storing
    // to double; SSE would round once. The two differ in rare halfway cases
    // and users see the x87 digits, so both roundings are made.
    Extended a = dividend;
    Extended b = divisor;
    hold_under_settings(a);
    hold_under_settings(b);
    quotient = a / b;
    hold_under_settings(quotient);
  }
  const StoreResult stored = store_double(quotient);
  if (stored.overflow) return {0.0, DivisionStatus::overflow};
  return {stored.value, DivisionStatus::ok};
}

}  // namespace numeric
