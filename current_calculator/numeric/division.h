#pragma once
// The division of the calculation, with the faults an x87 division and the
// store of its quotient would report.

#include "numeric/extended.h"

namespace numeric {

enum class DivisionStatus {
  ok,
  zero_divide,  // a finite non-zero number divided by zero
  invalid,      // zero divided by zero
  overflow,     // the quotient is beyond the double range
};

struct DivisionResult {
  double quotient;  // meaningful only when status is ok
  DivisionStatus status;
};

// dividend / divisor for finite doubles, computed in the extended format and
// rounded once more when stored to double. A zero of either sign counts as
// zero; a quotient below the double range becomes a subnormal or zero. No
// throw; the caller's floating-point settings are left as they were.
DivisionResult divide(double dividend, double divisor) noexcept;

}  // namespace numeric
