// What a Windows program gets from the canary it links in place of libssp's
// (each program's stack_protector file): a random canary in every process,
// and an overwritten canary or a refused checked buffer copy ending the
// process at once, as Windows ends one whose /GS cookie was overwritten,
// without running any handler of its own. Built with the shipping build's
// flags and linked with one program's canary (LIBS of its add_unit_test).

#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

constexpr int kStackBufferOverrun = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);
// Any handler that runs changes the exit code, so a death test sees it.
constexpr UINT kHandlerRan = 42;
constexpr const char* kParentCanary = "STACK_PROTECTOR_TEST_PARENT_CANARY";

LONG WINAPI end_with_handler_code(EXCEPTION_POINTERS*) {
  ::ExitProcess(kHandlerRan);
}

void install_handlers() {
  ::AddVectoredExceptionHandler(1, end_with_handler_code);
  ::SetUnhandledExceptionFilter(end_with_handler_code);
}

// Read through a volatile, so the compiler cannot see how far the writes go
// and neither refuses to compile them nor checks them itself.
volatile std::size_t g_length;

__attribute__((noinline)) void write_into_stack_buffer(std::size_t length) {
  char buffer[16];
  g_length = length;
  for (std::size_t i = 0; i < g_length; ++i) buffer[i] = 'x';
  std::printf("%c\n", buffer[0]);
}

__attribute__((noinline)) void copy_into_stack_buffer(std::size_t length) {
  char buffer[16];
  char source[64] = {};
  g_length = length;
  std::memcpy(buffer, source, g_length);  // __memcpy_chk, which knows buffer's size
  std::printf("%d\n", buffer[0]);
}

TEST(StackProtector, CanaryIsSeededAndDiffersFromProcessToProcess) {
  ASSERT_NE(__stack_chk_guard, 0u);
  char parent[32];
  std::snprintf(parent, sizeof parent, "%" PRIxPTR, __stack_chk_guard);
  ASSERT_TRUE(::SetEnvironmentVariableA(kParentCanary, parent));
  // A death test's statement runs in a new process of this program.
  EXPECT_EXIT(
      {
        char mine[32];
        std::snprintf(mine, sizeof mine, "%" PRIxPTR, __stack_chk_guard);
        std::exit(__stack_chk_guard != 0 && std::strcmp(mine, std::getenv(kParentCanary)) != 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(StackProtector, WritesWithinTheBufferReturn) {
  write_into_stack_buffer(16);
  copy_into_stack_buffer(16);
}

// Past the canary, and a checked copy one byte longer than its buffer.
struct Overrun {
  const char* name;
  void (*write)(std::size_t);
  std::size_t length;
};
constexpr Overrun kOverruns[] = {
    {"overwritten canary", write_into_stack_buffer, 64},
    {"refused checked copy", copy_into_stack_buffer, 17},
};

TEST(StackProtector, OverrunEndsTheProcessWithoutItsHandlers) {
  for (const Overrun& overrun : kOverruns) {
    SCOPED_TRACE(overrun.name);
    EXPECT_EXIT(
        {
          install_handlers();
          overrun.write(overrun.length);
          std::exit(0);
        },
        testing::ExitedWithCode(kStackBufferOverrun), "");
  }
}

}  // namespace
