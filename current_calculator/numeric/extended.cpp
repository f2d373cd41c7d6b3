#include "numeric/extended.h"

#include <cmath>

namespace numeric {

StoreResult store_double(Extended x) noexcept {
  double value;
  {
    // The store must happen here, under these settings, and not be folded
    // into the caller's arithmetic.
    ScopedExtendedArithmetic settings;
    Extended wide = x;
    hold_under_settings(wide);
    value = static_cast<double>(wide);
    hold_under_settings(value);
  }
  return {value, std::isinf(value) && !std::isinf(x)};
}

}  // namespace numeric
