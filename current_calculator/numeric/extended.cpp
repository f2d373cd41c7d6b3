#include "numeric/extended.h"

#include <cmath>

namespace numeric {

StoreResult store_double(Extended x) noexcept {
  ScopedExtendedArithmetic settings;
  // volatile: the store must happen here, under these settings, and not be
  // folded into the caller's arithmetic.
  volatile double stored = static_cast<double>(x);
  const double value = stored;
  return {value, std::isinf(value) && !std::isinf(x)};
}

}  // namespace numeric
