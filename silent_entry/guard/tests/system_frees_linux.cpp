#include "system_frees.h"

namespace tests {

std::vector<HeapRow> system_free_rows() { return {}; }

}  // namespace tests
