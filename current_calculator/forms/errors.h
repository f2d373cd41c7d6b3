#pragma once
// The form layer's own error kinds and the way it raises them, so that the
// last-resort report can say where an error was raised.

#include <windows.h>

#include <string>

#include "runtime/errors.h"

namespace forms {

// A system call failed; the message carries the system's text for the code.
class EOSError : public runtime::Exception {
 public:
  EOSError(const char* call, DWORD code);
  DWORD ErrorCode() const noexcept { return code_; }
  const char* ClassName() const noexcept override { return "EOSError"; }

 private:
  DWORD code_;
};

// A resource the program needs is not in its file: "Resource %s not found".
class EResNotFound : public runtime::Exception {
 public:
  explicit EResNotFound(const std::string& resource_name);
  const char* ClassName() const noexcept override { return "EResNotFound"; }
};

// A window layout that cannot be read.
class EReadError : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
  const char* ClassName() const noexcept override { return "EReadError"; }
};

// The code address of the last raise() on this thread (0 before any).
void* last_raise_address() noexcept;
void record_raise_address(void* address) noexcept;

// Throws the error after noting the caller's address for the last-resort
// report. Never inlined, so the noted address is the raise site's.
template <class E>
[[noreturn]] __attribute__((noinline)) void raise(E error) {
  record_raise_address(__builtin_extract_return_addr(__builtin_return_address(0)));
  throw error;
}

// Throws EOSError for `call` with GetLastError(); call it right after the
// failing call, before anything else can change the thread's last error.
[[noreturn]] __attribute__((noinline)) void raise_last_error(const char* call);

}  // namespace forms
