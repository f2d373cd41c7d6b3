#pragma once
// What the tests find out about their own process the way an outsider would,
// without the guard's or the form layer's code: where the program lies in memory, whether its
// memory holds a pattern, whether the system lets it lock memory; and where
// the test log goes. One file per platform: own_process_linux.cpp,
// own_process_windows.cpp.

#include <cstddef>

namespace tests {

// The start of this test program in memory.
const char* own_module_base();

// Whether address lies in an executable part of this test program.
bool in_own_code(const void* address);

// The number of places in the process's writable memory that hold the
// pattern whose bytes are masked[k] ^ mask, k < length. The pattern is
// unmasked only while comparing, so the search adds no copy of its own; it
// takes no heap memory, which would reuse the freed blocks under test.
// Returns -1 if the memory cannot be searched.
int copies_in_own_memory(const unsigned char* masked, std::size_t length, unsigned char mask);

// Makes QtTest write its results to standard output, where the test runner
// reads them. Call first thing in main. Qt on Windows sends them to the
// debugger instead when the program has no console, as under Wine; Wine
// passes no QT_ variable of the host on to set this from outside.
void log_to_standard_output();

// Whether the system must grant this process the locking of a few pages:
// Linux does for root only (others may be held to RLIMIT_MEMLOCK), Windows
// within the working set, which is always large enough for them.
bool locking_guaranteed();

}  // namespace tests
