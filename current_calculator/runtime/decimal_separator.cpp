/*
 * Keeps one process-wide character; reading the locale leaves it untouched, and only a set or a
 * load, which reads and then sets, changes it.
 */
#include "runtime/decimal_separator.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#endif

namespace runtime {
namespace {

// One process, one thread: the separator needs no lock.
char g_decimal_separator = '.';

}  // namespace

char decimal_separator() noexcept { return g_decimal_separator; }

void set_decimal_separator(char separator) noexcept { g_decimal_separator = separator; }

char read_locale_decimal_separator() noexcept {
#ifdef _WIN32
  char buffer[2] = {};
  if (::GetLocaleInfoA(::GetThreadLocale(), LOCALE_SDECIMAL, buffer, sizeof buffer) == 0) return '.';
  return buffer[0];
#else
  // A C program starts in the "C" locale, so this gives '.' until something calls setlocale.
  const std::lconv* conventions = std::localeconv();
  const char* point = conventions != nullptr ? conventions->decimal_point : nullptr;
  if (point == nullptr || point[0] == '\0' || point[1] != '\0') return '.';
  return point[0];
#endif
}

void load_decimal_separator() noexcept { set_decimal_separator(read_locale_decimal_separator()); }

void reload_decimal_separator() noexcept {
#ifdef _WIN32
  ::SetThreadLocale(LOCALE_USER_DEFAULT);
#endif
  // Has to follow the switch above: the read asks GetThreadLocale, which would otherwise still
  // name the earlier locale.
  load_decimal_separator();
}

}  // namespace runtime
