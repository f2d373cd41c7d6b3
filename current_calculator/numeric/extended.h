#pragma once
// The double-extended format of the x87 and the settings under which the
// calculator does its arithmetic in it.

#include <cstdint>
#include <limits>

namespace numeric {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "The calculator computes in the x87 80-bit double-extended format; "
              "this compiler's long double is another format. Build for x86 or x86-64 "
              "with GCC or Clang (MinGW-w64 for Windows).");

using Extended = long double;

// The raw fields of an extended value: 64-bit significand with its explicit
// integer bit, and sign bit plus 15-bit biased exponent.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  friend bool operator==(ExtendedBits a, ExtendedBits b) noexcept {
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
  }
};

// Exact in both directions; no throw.
ExtendedBits bits_of(Extended x) noexcept;
Extended from_bits(ExtendedBits bits) noexcept;

// The x87 control word the calculator computes under: 64-bit significand,
// rounding to nearest with ties to even, every fault masked.
//
// The process settings the calculator was designed for (0x1332) leave invalid
// operation, division by zero and overflow unmasked, so that the processor
// interrupts the computation. We keep those masked (0x133F): a trap taken
// inside system or toolkit code of the same process would be fatal there. The
// three faults are instead detected where they can arise — the stores to
// double and the division — and raised there, so the user sees the same.
inline constexpr std::uint16_t kDesignedControlWord = 0x1332;
inline constexpr std::uint16_t kFaultMaskBits = 0x003F;
inline constexpr std::uint16_t kComputeControlWord = kDesignedControlWord | kFaultMaskBits;

// Reads and loads the x87 control word. No throw.
std::uint16_t read_control_word() noexcept;
void load_control_word(std::uint16_t control_word) noexcept;

// Loads kComputeControlWord for its lifetime, then clears the fault flags it
// left behind and restores the caller's control word, so that neither a
// library that changed the settings nor the calculator's own masked faults
// can leak across the boundary.
class ScopedExtendedArithmetic {
 public:
  ScopedExtendedArithmetic() noexcept;
  ~ScopedExtendedArithmetic();
  ScopedExtendedArithmetic(const ScopedExtendedArithmetic&) = delete;
  ScopedExtendedArithmetic& operator=(const ScopedExtendedArithmetic&) = delete;

 private:
  std::uint16_t saved_;
};

// Rounds to double as an x87 store does (to nearest, ties to even, under the
// compute settings). `overflow` is set when a finite value lands beyond the
// double range; a value below it becomes a subnormal or zero silently.
struct StoreResult {
  double value;
  bool overflow;
};
StoreResult store_double(Extended x) noexcept;

}  // namespace numeric
