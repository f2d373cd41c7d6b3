#pragma once
// UTF-8 and Windows code page 1251, for tools and tests that speak UTF-8 to
// people and code page 1251 to the calculator.

#include <optional>
#include <string>
#include <string_view>

namespace codepage1251 {

// UTF-8 to code page 1251. A character the code page lacks becomes '?', as
// the system's own conversion does with its default character. Returns
// nothing for text that is not valid UTF-8 (overlong forms, surrogates and
// truncated sequences included).
std::optional<std::string> from_utf8(std::string_view utf8);

// Code page 1251 to UTF-8; every byte has a character (0x98, which the code
// page leaves out, stands for U+0098, as on Windows).
std::string to_utf8(std::string_view cp1251);

}  // namespace codepage1251
