#pragma once
// The error kinds of the calculator's platform. Every error carries an 8-bit
// message (code page 1251); a handler for a kind takes every kind derived
// from it, which C++ catch clauses give for free.

#include <exception>
#include <string>
#include <string_view>

namespace runtime {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message_cp1251) : message_(std::move(message_cp1251)) {}

  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // The kind's name, for the last-resort report.
  virtual const char* class_name() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

// Base of the errors the processor reports; never raised itself.
class EExternal : public Exception {
 public:
  using Exception::Exception;
  const char* class_name() const noexcept override { return "EExternal"; }
};

// Base of the floating-point errors; never raised itself.
class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* class_name() const noexcept override { return "EMathError"; }
};

// The four floating-point kinds are siblings: none takes another.
class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
  const char* class_name() const noexcept override { return "EInvalidOp"; }
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
  const char* class_name() const noexcept override { return "EZeroDivide"; }
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
  const char* class_name() const noexcept override { return "EOverflow"; }
};

class EUnderflow : public EMathError {
 public:
  EUnderflow() : EMathError("Floating point underflow") {}
  const char* class_name() const noexcept override { return "EUnderflow"; }
};

// A text that is no number; not a math error.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* class_name() const noexcept override { return "EConvertError"; }
};

// The conversion's message for a rejected text:
// "'<text>' is not a valid floating point value".
std::string invalid_float_message(std::string_view text_cp1251);

}  // namespace runtime
