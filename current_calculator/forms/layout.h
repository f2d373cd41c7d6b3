#pragma once
// Window layouts among the program's resources: each is an RCDATA resource
// named after the form's class, in the format of layout_text.h.

#include <windows.h>

#include <string>
#include <string_view>

#include "forms/layout_text.h"

namespace voltamp::forms {

// Reads the RCDATA resource `class_name` of `module` and parses it. Throws
// EResNotFound when the resource is missing, EReadError when it is no layout.
Layout load_layout(HMODULE module, const std::string& class_name);

// A layout string in the thread's ANSI code page, as the windows show it;
// characters the code page lacks become its default character. Needs UTF-8
// (the reader checked it). Throws EOSError.
std::string thread_ansi_of(std::string_view text_utf8);

}  // namespace voltamp::forms
