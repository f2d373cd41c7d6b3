#pragma once
// The layouts main hands the form layer, linked into the program the way
// resources are.

#include "forms/layout.h"

namespace program {

// TForm1's, defined in main_form_layout.cpp; the tests' probes link the same
// main with tables of their own (tests/e2e/echo_layout.cpp, no_layout.cpp).
extern const mutefield::forms::LayoutTable layouts;

}  // namespace program
