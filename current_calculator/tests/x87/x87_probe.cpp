// Prints what this processor's x87 does, instruction by instruction, under
// the control words the tests load: the loads, the arithmetic with register
// and memory operands, the roundings to integers and the stores. The lines
// are compared with x87_probe_expected.txt, natively, where a real x87 runs
// them and so vouches for the file, and in the 32-bit build under the
// emulator that runs the 32-bit tests, which must agree with it; else a
// test of ours could fail, or pass, for the emulator's sake.
//
// Every operation is one asm statement that reads its operands from memory
// and stores its result to memory, so that no copy the compiler makes
// passes through the x87 under the probed settings. Only masked control
// words: a trap would end the probe, not describe it.

#include <cstdint>
#include <cstdio>

namespace {

// An extended value as the x87 stores it: significand, then sign and exponent.
struct Extended {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

void print(const Extended& x) {
  std::printf("%04X:%016llX", x.sign_exponent, static_cast<unsigned long long>(x.significand));
}
void print(std::uint64_t bits) { std::printf("%016llX", static_cast<unsigned long long>(bits)); }
void print(std::uint32_t bits) { std::printf("%08X", bits); }
void print(std::int64_t value) { std::printf("%lld", static_cast<long long>(value)); }

constexpr Extended kOne{0x8000000000000000, 0x3FFF};
constexpr Extended kThree{0xC000000000000000, 0x4000};
constexpr Extended kTwoThirds{0xAAAAAAAAAAAAAAAB, 0x3FFE};
constexpr Extended kMinusTwoAndAHalf{0xA000000000000000, 0xC000};
constexpr std::uint64_t kTwoThirdsDouble = 0x3FE5555555555555;
constexpr std::uint64_t kTenth = 0x3FB999999999999A;
constexpr std::uint64_t kTiny = 0x3C30000000000001;       // 2^−60 · (1 + 2^−52)
constexpr std::uint64_t kSubnormal = 0x000FFFFFFFFFFFFF;  // the largest subnormal
constexpr std::uint32_t kThird = 0x3EAAAAAB;
constexpr std::uint32_t kThreeSingle = 0x40400000;
constexpr std::int16_t kInt16 = 32767;
constexpr std::int32_t kInt32 = 0x7FFFFFFF;
constexpr std::int64_t kInt64 = 0x7FFFFFFFFFFFFFFF;

// One line: the control word, the operation and its result, computed by
// `operation` with `cw` in force and the caller's settings back after it.
template <typename Operation>
void row(std::uint16_t cw, const char* name, Operation operation) {
  std::uint16_t saved = 0;
  __asm__ __volatile__("fnstcw %0\n\tfldcw %1" : "=m"(saved) : "m"(cw) : "memory");
  const auto result = operation();
  __asm__ __volatile__("fldcw %0" : : "m"(saved) : "memory");
  std::printf("%04X %-20s ", cw, name);
  print(result);
  std::printf("\n");
}

void probe(std::uint16_t cw) {
  // Loads: exact on an x87, whatever the precision control.
  row(cw, "fld m32 1/3", [] { Extended r; __asm__ __volatile__("flds %1\n\tfstpt %0" : "=m"(r) : "m"(kThird)); return r; });
  row(cw, "fld m64 2/3", [] { Extended r; __asm__ __volatile__("fldl %1\n\tfstpt %0" : "=m"(r) : "m"(kTwoThirdsDouble)); return r; });
  row(cw, "fld m64 0.1", [] { Extended r; __asm__ __volatile__("fldl %1\n\tfstpt %0" : "=m"(r) : "m"(kTenth)); return r; });
  row(cw, "fld m64 subnormal", [] { Extended r; __asm__ __volatile__("fldl %1\n\tfstpt %0" : "=m"(r) : "m"(kSubnormal)); return r; });
  row(cw, "fild m16", [] { Extended r; __asm__ __volatile__("filds %1\n\tfstpt %0" : "=m"(r) : "m"(kInt16)); return r; });
  row(cw, "fild m32", [] { Extended r; __asm__ __volatile__("fildl %1\n\tfstpt %0" : "=m"(r) : "m"(kInt32)); return r; });
  row(cw, "fild m64", [] { Extended r; __asm__ __volatile__("fildll %1\n\tfstpt %0" : "=m"(r) : "m"(kInt64)); return r; });
  // Arithmetic: the exact result rounded once, to the precision control.
  row(cw, "1 fadd m64 tiny", [] {
    Extended r;
    __asm__ __volatile__("fldt %1\n\tfaddl %2\n\tfstpt %0" : "=m"(r) : "m"(kOne), "m"(kTiny));
    return r;
  });
  row(cw, "2/3 fmul m64 0.1", [] {
    Extended r;
    __asm__ __volatile__("fldt %1\n\tfmull %2\n\tfstpt %0" : "=m"(r) : "m"(kTwoThirds), "m"(kTenth));
    return r;
  });
  row(cw, "1 fdiv m32 3", [] {
    Extended r;
    __asm__ __volatile__("fldt %1\n\tfdivs %2\n\tfstpt %0" : "=m"(r) : "m"(kOne), "m"(kThreeSingle));
    return r;
  });
  row(cw, "2/3 fiadd m32", [] {
    Extended r;
    __asm__ __volatile__("fldt %1\n\tfiaddl %2\n\tfstpt %0" : "=m"(r) : "m"(kTwoThirds), "m"(kInt32));
    return r;
  });
  row(cw, "2/3 fmul st 2/3", [] {
    Extended r;
    __asm__ __volatile__("fldt %1\n\tfmul %%st(0), %%st\n\tfstpt %0" : "=m"(r) : "m"(kTwoThirds));
    return r;
  });
  row(cw, "1 fdiv st 3", [] {
    Extended r;
    __asm__ __volatile__("fldt %2\n\tfldt %1\n\tfdiv %%st(1), %%st\n\tfstpt %0\n\tfstp %%st(0)"
                         : "=m"(r) : "m"(kOne), "m"(kThree));
    return r;
  });
  row(cw, "fsqrt 2/3", [] { Extended r; __asm__ __volatile__("fldt %1\n\tfsqrt\n\tfstpt %0" : "=m"(r) : "m"(kTwoThirds)); return r; });
  // Roundings to integers and stores: to the rounding control.
  row(cw, "frndint -2.5", [] {
    Extended r;
    __asm__ __volatile__("fldt %1\n\tfrndint\n\tfstpt %0" : "=m"(r) : "m"(kMinusTwoAndAHalf));
    return r;
  });
  row(cw, "fistp m64 -2.5", [] {
    std::int64_t r;
    __asm__ __volatile__("fldt %1\n\tfistpll %0" : "=m"(r) : "m"(kMinusTwoAndAHalf));
    return r;
  });
  row(cw, "fst m64 2/3", [] { std::uint64_t r; __asm__ __volatile__("fldt %1\n\tfstpl %0" : "=m"(r) : "m"(kTwoThirds)); return r; });
  row(cw, "fst m32 2/3", [] { std::uint32_t r; __asm__ __volatile__("fldt %1\n\tfstps %0" : "=m"(r) : "m"(kTwoThirds)); return r; });
}

}  // namespace

int main() {
  // Extended, double and single precision; each rounding direction.
  constexpr std::uint16_t kControlWords[] = {0x037F, 0x027F, 0x007F, 0x077F, 0x0B7F, 0x0C7F, 0x0E7F};
  for (const std::uint16_t cw : kControlWords) probe(cw);
  return 0;
}
