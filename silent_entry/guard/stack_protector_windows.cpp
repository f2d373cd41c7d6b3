// The canary that code built with -fstack-protector-strong compares before it
// returns, and what happens when it differs: the compiler's run-time half of
// stack protection, in place of GCC's libssp. libssp seeds its canary through
// CryptAcquireContextA, which loads a cryptographic provider (rsaenh, crypt32,
// bcrypt) into the program at start. RtlGenRandom gives the same random bytes
// from advapi32, a KnownDLL the program imports anyway, for the program and
// for the Qt it links, which is built with the same protection.
//
// Linked into the program as an object, so these definitions come before
// libssp on the link; libssp's ssp.o, which defines the same names, is then
// never taken (were it, the link would fail on the duplicates). Its checked
// buffer functions (__memcpy_chk, ...) still are, and end in __chk_fail here.
//
// Nothing here may itself be protected: the seed is written while no
// protected function is running, and the failure paths must not check the
// canary they report.

#include <windows.h>

#include <cstdint>

#include <ntsecapi.h>

extern "C" {
std::uintptr_t __stack_chk_guard;
[[noreturn]] void __stack_chk_fail();
[[noreturn]] void __chk_fail();
}

namespace {

// An overwritten stack or buffer means the process can no longer be trusted
// to run its own error handling, so it ends at once with the status Windows
// gives an overwritten /GS cookie, and none of its exception handlers or
// DLL notifications run. Not a fast fail (int 0x29): before Windows 8 that
// is an ordinary fault, which the handlers do see, and so it is under the
// emulated 32-bit Windows the tests run on.
[[noreturn]] __attribute__((no_stack_protector)) void end_process() noexcept {
  ::TerminateProcess(::GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}

// The first constructor (priority 101), called by the run-time's start-up
// code before any of the program's or Qt's: no protected function is
// running yet, so none compares its canary with one changed under it.
// Without a random canary the check is worth little, so a refusal ends the
// program rather than letting it run on unprotected. Zero is drawn again: it
// is the value before seeding, and a random 0 (once in 2^32 starts on x86)
// is no reason to end.
__attribute__((constructor(101), no_stack_protector)) void seed_canary() noexcept {
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::uintptr_t seed = 0;
    if (!RtlGenRandom(&seed, sizeof seed)) break;
    if (seed != 0) {
      __stack_chk_guard = seed;
      return;
    }
  }
  end_process();
}

}  // namespace

extern "C" __attribute__((no_stack_protector)) void __stack_chk_fail() {
  end_process();
}

extern "C" __attribute__((no_stack_protector)) void __chk_fail() {
  end_process();
}
