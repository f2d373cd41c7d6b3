#pragma once
// The error kinds of the form layer and the last-resort report for errors
// that leave start-up. Qt-free, so the program's own code may include it.
// What differs by platform, the module an address lies in and the box, is
// in errors_linux.cpp and errors_windows.cpp.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace mutefield::forms {

// Returns the address in the caller right after the call; used as the
// default "raised at" of every error so the report names the raising code.
[[gnu::noinline]] const void* caller_address() noexcept;

// Root of the layer's error kinds: a UTF-8 message and the code address the
// error was raised at. class_name() is what the reports print.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message, const void* raised_at = caller_address());
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const void* raised_at() const noexcept { return raised_at_; }
  virtual const char* class_name() const noexcept { return "Exception"; }

 private:
  std::string message_;
  const void* raised_at_;
};

// A window's stored layout is missing: "Resource <class name> not found".
class EResNotFound : public Exception {
 public:
  explicit EResNotFound(std::string_view class_name, const void* raised_at = caller_address());
  const char* class_name() const noexcept override { return "EResNotFound"; }
};

// A layout names a control class the layer does not have.
class EClassNotFound : public Exception {
 public:
  explicit EClassNotFound(std::string_view class_name, const void* raised_at = caller_address());
  const char* class_name() const noexcept override { return "EClassNotFound"; }
};

// A window class asks for a control its layout does not hold.
class EComponentError : public Exception {
 public:
  explicit EComponentError(std::string message, const void* raised_at = caller_address());
  const char* class_name() const noexcept override { return "EComponentError"; }
};

// Qt gave up on starting (no display, no platform plugin); the message is
// Qt's own. Never thrown: Qt ends the process right after reporting it.
class EPlatformError : public Exception {
 public:
  explicit EPlatformError(std::string message, const void* raised_at = caller_address());
  const char* class_name() const noexcept override { return "EPlatformError"; }
};

// A DLL that the program loads on its first use (Windows' delay-loading)
// could not be loaded, or lacks the function asked for. Never thrown: the
// program cannot go on without the function, so the delay-load hook reports
// it as a last-resort error and ends the process with exit code 1.
class EDelayLoadError : public Exception {
 public:
  explicit EDelayLoadError(std::string message, const void* raised_at = caller_address());
  const char* class_name() const noexcept override { return "EDelayLoadError"; }
};

// What the reports know of an error in flight: its class name, its message
// and where it was raised (null when the kind does not record it).
struct ErrorFacts {
  std::string class_name;
  std::string message;
  const void* raised_at = nullptr;
};

// Reads the facts of any error, also of kinds that are not ours (the class
// name is then the demangled C++ type). Requires a non-null pointer. No throw
// beyond std::bad_alloc.
ErrorFacts error_facts(const std::exception_ptr& error);

// The message box rule of the event loop: a full stop is added when the
// message is not empty and its last byte comes after '.'.
std::string with_loop_full_stop(std::string message);

// The last-resort text, "Exception %s in module %s at %p.\r\n%s%s\r\n": the
// full stop is added when the message is not empty and does not end with one.
// The address is printed relative to the start of the module that holds it,
// as zero-padded upper-case hex of pointer width.
std::string last_resort_text(const ErrorFacts& facts);

// File name (without folder) of the module that holds address, and the
// address relative to that module's start. For a null or unknown address:
// the program file and 0.
struct ModulePlace {
  std::string module_name;
  std::uintptr_t offset = 0;
};
ModulePlace module_place(const void* address);

// Shows text in the "Application Error" box with the error icon and waits
// until it is closed. Windows: the system's task-modal message box. Linux,
// which has no system box: Qt's, modal, and only when a Qt application is
// up on a real display (a box nobody can see would wait forever).
void show_last_resort_box(const std::string& text);

// From now on a DLL that the program loads on first use and that cannot be
// loaded, or lacks the function called, ends the process with its
// last-resort report (EDelayLoadError), not with the delay-load helper's
// exception. Only Windows loads DLLs so; elsewhere it does nothing. Call
// first thing, before Qt can call into such a DLL. No throw.
void report_delay_load_failures() noexcept;

// Reports an error that left start-up: always on standard error (where the
// process has one), and in the "Application Error" box. Returns the exit code
// for it, 1. No throw.
int report_last_resort(const std::exception_ptr& error) noexcept;

}  // namespace mutefield::forms
