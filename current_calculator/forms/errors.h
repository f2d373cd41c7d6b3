#pragma once
// The form layer's own error kinds, the way it raises them, so that the
// last-resort report can say where an error was raised, and what the reports
// read of an error. Free of windows.h: the layout reader, which raises them,
// is also built and tested natively.

#include <cstdint>
#include <exception>
#include <string>

#include "runtime/errors.h"

namespace voltamp::forms {

// A system call failed; the message carries the system's text for the code.
// Defined with the Win32 part of the layer (system_errors.cpp).
class EOSError : public runtime::Exception {
 public:
  // `code` is the system's error code, a DWORD.
  EOSError(const char* call, unsigned long code);
  unsigned long error_code() const noexcept { return code_; }
  const char* class_name() const noexcept override { return "EOSError"; }

 private:
  unsigned long code_;
};

// A resource the program needs is not in its file: "Resource %s not found".
class EResNotFound : public runtime::Exception {
 public:
  explicit EResNotFound(const std::string& resource_name);
  const char* class_name() const noexcept override { return "EResNotFound"; }
};

// A window layout that cannot be read.
class EReadError : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
  const char* class_name() const noexcept override { return "EReadError"; }
};

// A form has no control of the name and class asked for.
class EComponentError : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
  const char* class_name() const noexcept override { return "EComponentError"; }
};

// The code address of the last raise() in the process (0 before any): one
// value for the whole program, whose errors are all raised on its one thread.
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
// Defined with the Win32 part of the layer.
[[noreturn]] __attribute__((noinline)) void raise_last_error(const char* call);

// What the reports know of an error in flight: its class name, its message
// and the address of the last raise() in the process (null before any),
// which is where the error was raised when it went through raise().
struct ErrorFacts {
  std::string class_name;
  std::string message;
  const void* raised_at = nullptr;
};

// Reads the facts of any error, also of kinds that are not ours: running out
// of memory is "EOutOfMemory" with "Out of memory", any other error is
// "Exception" with its what() or no message. Requires a non-null pointer. No
// throw beyond std::bad_alloc.
ErrorFacts error_facts(const std::exception_ptr& error);

// The last-resort report of an error that ended the start-up:
// "Exception <class> in module <file> at <offset>.\r\n<message>.\r\n", the
// offset (of the raise within its module) in as many hexadecimal digits as
// an address has, and the full stop after the message only when it has
// none and is not empty.
std::string last_resort_text(const ErrorFacts& facts, const std::string& module_file, std::uintptr_t offset);

}  // namespace voltamp::forms
