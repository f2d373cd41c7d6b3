#pragma once
// The process-wide decimal separator that both conversions use, taken from
// the regional settings.

namespace runtime {

// The separator in effect; '.' until one is loaded.
char decimal_separator() noexcept;
void set_decimal_separator(char separator) noexcept;

// The separator of the regional settings. On Windows: the thread locale's
// LOCALE_SDECIMAL read with GetLocaleInfoA into room for one character and
// its terminating zero, so a longer separator fails the call; a failed call
// gives '.'. Elsewhere: the C library's current numeric locale, '.' unless its
// separator is one byte.
char read_locale_decimal_separator() noexcept;

// Start-up: makes the separator of the regional settings the one in effect.
void load_decimal_separator() noexcept;

// After the system announced changed settings: on Windows the thread locale
// is first set to the user's default (SetThreadLocale(LOCALE_USER_DEFAULT)),
// then the separator is read anew.
void reload_decimal_separator() noexcept;

}  // namespace runtime
