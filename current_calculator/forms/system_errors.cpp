// The error kinds' parts that ask the system: its text for an error code.
#include <windows.h>

#include <cstdio>
#include <type_traits>

#include "forms/errors.h"

namespace voltamp::forms {
namespace {

static_assert(std::is_same_v<DWORD, unsigned long>, "EOSError holds a DWORD as unsigned long");

std::string system_message(const char* call, DWORD code) {
  char text[512] = {};
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, 0, text, sizeof text, nullptr);
  // The system's texts end in CR LF; the error boxes add their own full stop.
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
    --length;
  char prefix[128];
  std::snprintf(prefix, sizeof prefix, "System Error in %s.  Code: %lu.\r\n", call,
                static_cast<unsigned long>(code));
  return std::string(prefix) + std::string(text, length);
}

}  // namespace

EOSError::EOSError(const char* call, unsigned long code) : Exception(system_message(call, code)), code_(code) {}

void raise_last_error(const char* call) {
  const DWORD code = ::GetLastError();
  record_raise_address(__builtin_extract_return_addr(__builtin_return_address(0)));
  throw EOSError(call, code);
}

}  // namespace voltamp::forms
