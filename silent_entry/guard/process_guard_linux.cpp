#include "process_guard.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mutefield::guard {

namespace {

Protection refused(std::string_view name, std::string_view call) {
  const auto error = static_cast<unsigned long>(errno);
  return {name, false, error, failed_call(call, error)};
}

Protection not_dumpable() {
  constexpr std::string_view name = "not dumpable";
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return refused(name, "prctl(PR_SET_DUMPABLE, 0)");
  const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  if (dumpable < 0) return refused(name, "prctl(PR_GET_DUMPABLE)");
  if (dumpable != 0) return {name, false, 0, "the process is dumpable after prctl(PR_SET_DUMPABLE, 0)"};
  return applied(name);
}

// The wiping free below is the one Qt and the C++ run-time call only while
// the program's dynamic symbol table holds it: a link that keeps the
// archives' symbols out of it (--exclude-libs) leaves them the C library's.
// AddressSanitizer's own allocator wipes instead (its options below).
Protection frees_wiped() {
  constexpr std::string_view name = "wiping of freed memory";
#if !defined(__SANITIZE_ADDRESS__)
  if (::dlsym(RTLD_DEFAULT, "free") != reinterpret_cast<void*>(&::free))
    return {name, false, 0, "the libraries call another free than the program's"};
#endif
  return applied(name);
}

}  // namespace

GuardReport guard_process() {
  static const GuardReport report{{not_dumpable(), frees_wiped()}};
  return report;
}

void report_refusals(const GuardReport& report) noexcept {
  try {
    for (const std::string& line : report.refusals()) std::fprintf(stderr, "%s\n", line.c_str());
  } catch (...) {
    std::fputs("Mutefield: a protection of the typed text is not applied\n", stderr);
  }
}

std::string failed_call(std::string_view call, unsigned long error) {
  return std::string(call) + " failed with error " + std::to_string(error) + " (" +
         std::strerror(static_cast<int>(error)) + ")";
}

}  // namespace mutefield::guard

#if defined(__SANITIZE_ADDRESS__)

// Read by AddressSanitizer at start-up; options in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options() { return "max_free_fill_size=2147483647:free_fill_byte=0"; }

#else

// These replace the C library's free, realloc and reallocarray for the whole
// process, Qt included, and hand the work to the library's own allocator
// (glibc exports it under these names). malloc, calloc and the aligned
// allocations stay the library's: their blocks come back through free.
extern "C" {
void __libc_free(void* block);
void* __libc_malloc(std::size_t size);

void free(void* block) noexcept {
  if (block == nullptr) return;
  ::explicit_bzero(block, ::malloc_usable_size(block));
  __libc_free(block);
}

// Growing always moves to a new block: growing in place may first move the
// block inside the allocator, which leaves the old bytes unwiped. Shrinking
// keeps the block and wipes what it no longer holds.
void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return __libc_malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const std::size_t old_size = ::malloc_usable_size(block);
  if (size <= old_size) {
    ::explicit_bzero(static_cast<char*>(block) + size, old_size - size);
    return block;
  }
  void* moved = __libc_malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_size);
  free(block);
  return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, bytes);
}
}

#endif
