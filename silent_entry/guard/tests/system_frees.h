#pragma once
// The rows of heap_wipe_test for the system's own ways of freeing memory,
// which the guard wipes besides free and realloc: on Windows HeapFree,
// HeapReAlloc, GlobalFree and LocalFree; on Linux none, where the guard's
// contract is free and realloc (process_guard.h). One file per platform:
// system_frees_linux.cpp, system_frees_windows.cpp.

#include <vector>

#include "heap_rows.h"

namespace tests {

// The rows, in the order they appear in the test's output.
std::vector<HeapRow> system_free_rows();

}  // namespace tests
