#pragma once
// The stored layout of TForm1, in pixels at 96 dots per inch. Visible to
// tests, which derive variants from it; main_form_layout.cpp links it into
// the program.

#include "forms/layout.h"

namespace main_form {

inline constexpr mutefield::forms::ControlLayout kEdit1 = {
    .class_name = "TEdit",
    .name = "Edit1",
    .left = 208,
    .top = 144,
    .width = 101,
    .height = 21,
    .echo_mode = mutefield::forms::emNone,
    .tab_order = 0,
    .text = "Edit1",
};

inline constexpr mutefield::forms::ControlLayout kForm1Controls[] = {kEdit1};

inline constexpr mutefield::forms::FormLayout kForm1 = {
    .class_name = "TForm1",
    .name = "Form1",
    .left = 192,
    .top = 114,
    .client_width = 696,
    .client_height = 480,
    .caption = "Form1",
    .color = mutefield::forms::clBackground,
    // The right and bottom edges of Edit1 (208 + 101, 144 + 21).
    .horz_range = 309,
    .vert_range = 165,
    .pixels_per_inch = 96,
    .text_width = 6,
    .text_height = 13,
    .controls = kForm1Controls,
};

}  // namespace main_form
