#include "numeric/extended.h"

#include <cmath>
#include <cstring>

namespace numeric {

ExtendedBits bits_of(Extended x) noexcept {
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &x, sizeof x);
  ExtendedBits bits{};
  std::memcpy(&bits.significand, bytes, 8);
  std::memcpy(&bits.sign_exponent, bytes + 8, 2);
  return bits;
}

Extended from_bits(ExtendedBits bits) noexcept {
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &bits.significand, 8);
  std::memcpy(bytes + 8, &bits.sign_exponent, 2);
  Extended x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

std::uint16_t read_control_word() noexcept {
  std::uint16_t cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}

void load_control_word(std::uint16_t control_word) noexcept {
  __asm__ __volatile__("fldcw %0" : : "m"(control_word) : "memory");
}

ScopedExtendedArithmetic::ScopedExtendedArithmetic() noexcept : saved_(read_control_word()) {
  load_control_word(kComputeControlWord);
}

ScopedExtendedArithmetic::~ScopedExtendedArithmetic() {
  __asm__ __volatile__("fnclex" : : : "memory");
  load_control_word(saved_);
}

StoreResult store_double(Extended x) noexcept {
  ScopedExtendedArithmetic settings;
  // volatile: the store must happen here, under these settings, and not be
  // folded into the caller's arithmetic.
  volatile double stored = static_cast<double>(x);
  const double value = stored;
  return {value, std::isinf(value) && !std::isinf(x)};
}

}  // namespace numeric
