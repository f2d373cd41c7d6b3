#pragma once
// The rows of heap_wipe_test's table: each puts a pattern into heap memory
// and lets it go as the program would, by one way of freeing it. The rows
// every platform has (the C and C++ run-time's) are heap_wipe_test.cpp's;
// those of a platform's own memory functions come from system_frees.h.

#include <array>
#include <cstddef>
#include <functional>
#include <random>
#include <vector>

namespace tests {

// A pattern written only into the block under test; elsewhere the test keeps
// it masked, so the search finds no copy of the test's own.
class Pattern {
 public:
  static constexpr std::size_t kLength = 24;
  static constexpr unsigned char kMask = 0xA5;

  explicit Pattern(unsigned seed) {
    std::mt19937 random(seed);
    for (unsigned char& b : masked_) b = static_cast<unsigned char>(random()) ^ kMask;
  }
  unsigned char at(std::size_t k) const { return masked_[k] ^ kMask; }
  const unsigned char* masked() const { return masked_.data(); }
  void write(void* block) const {
    for (std::size_t k = 0; k < kLength; ++k) static_cast<unsigned char*>(block)[k] = at(k);
  }

 private:
  std::array<unsigned char, kLength> masked_{};
};

// Keeps the compiler from dropping a block it sees written and freed unread.
inline void escape(void* block) { asm volatile("" : : "r"(block) : "memory"); }

// The allocators write their own links into the first bytes of a free block
// (two pointers at most), which would hide the pattern there with or
// without wiping.
constexpr std::size_t kPastLinks = 16;

// What a row still holds on purpose once it has let its block go (a block
// moved by realloc, say), released after the second search; empty when it
// holds nothing.
using Release = std::function<void()>;

// Writes the pattern into heap memory and lets it go; returns the Release.
using Scenario = std::function<Release(const Pattern&)>;

struct HeapRow {
  const char* name;
  Scenario scenario;
  // Copies of the pattern the row holds on purpose, before its release.
  int copies;
};

}  // namespace tests
