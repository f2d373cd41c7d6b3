#pragma once
// The double-extended format of the x87 and the settings under which the
// calculator does its arithmetic in it.

#include <cstdint>
#include <cstring>
#include <limits>

namespace numeric {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "The calculator computes in the x87 80-bit double-extended format; "
              "this compiler's long double is another format. Build for x86 or x86-64 "
              "with GCC or Clang (MinGW-w64 for Windows).");

// An extended value, to compute with. Its fields, to look at or build one
// bit by bit, are an ExtendedBits; bits_of and from_bits go between the two.
using Extended = long double;

// The fields of an extended value: 64-bit significand with its explicit
// integer bit, and sign bit plus 15-bit biased exponent.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  friend bool operator==(ExtendedBits a, ExtendedBits b) noexcept {
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
  }
};

// Exact in both directions; no throw. (x86 stores the significand first,
// then sign and exponent, little-endian.)
inline ExtendedBits bits_of(Extended x) noexcept {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &x, sizeof x);
  ExtendedBits bits{};
  std::memcpy(&bits.significand, bytes, 8);
  std::memcpy(&bits.sign_exponent, bytes + 8, 2);
  return bits;
}

inline Extended from_bits(ExtendedBits bits) noexcept {
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &bits.significand, 8);
  std::memcpy(bytes + 8, &bits.sign_exponent, 2);
  Extended x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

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
inline std::uint16_t read_control_word() noexcept {
  std::uint16_t cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}

inline void load_control_word(std::uint16_t control_word) noexcept {
  __asm__ __volatile__("fldcw %0" : : "m"(control_word) : "memory");
}

// The fields that change results or traps: fault masks, precision and
// rounding control. Infinity control and the reserved bits do nothing.
inline constexpr std::uint16_t kEffectiveControlBits = 0x0F3F;

// Puts kComputeControlWord in force for its lifetime. When the caller's
// settings differ in masks, precision or rounding, it loads it, and at the
// end clears the fault flags it left behind and restores the caller's
// control word: neither a library that changed the settings nor the
// calculator's own masked faults leak across the boundary. No throw.
//
// Loading the control word stalls the x87 for longer than a whole
// conversion takes, so it is only done when the settings in force differ.
class ScopedExtendedArithmetic {
 public:
  ScopedExtendedArithmetic() noexcept
      : saved_(read_control_word()),
        loaded_((saved_ & kEffectiveControlBits) != (kComputeControlWord & kEffectiveControlBits)) {
    if (loaded_) load_control_word(kComputeControlWord);
  }
  ~ScopedExtendedArithmetic() {
    if (!loaded_) return;
    // Our masked faults must not trap once the caller's masks are back.
    __asm__ __volatile__("fnclex" : : : "memory");
    load_control_word(saved_);
  }
  ScopedExtendedArithmetic(const ScopedExtendedArithmetic&) = delete;
  ScopedExtendedArithmetic& operator=(const ScopedExtendedArithmetic&) = delete;

 private:
  std::uint16_t saved_;
  bool loaded_;
};

// Holds `value` at this point of the code: the compiler must take it as
// read and changed here. Arithmetic on registers only may otherwise be
// moved across ScopedExtendedArithmetic's loads of the control word (a
// "memory" clobber orders memory accesses, not registers) and round under
// the caller's settings. Use it on the inputs once the settings are in
// force and on the results before they end. No throw.
template <typename T>
inline void hold_under_settings(T& value) noexcept {
  __asm__ __volatile__("" : "+m"(value));
}
// An extended value is held where it is computed, on the x87 stack: a trip
// through memory would cost more than the conversion around it.
inline void hold_under_settings(Extended& value) noexcept {
  __asm__ __volatile__("" : "+t"(value));
}

// Rounds to double as an x87 store does (to nearest, ties to even, under the
// compute settings). `overflow` is set when a finite value lands beyond the
// double range; a value below it becomes a subnormal or zero silently.
struct StoreResult {
  double value;
  bool overflow;
};
StoreResult store_double(Extended x) noexcept;

}  // namespace numeric
