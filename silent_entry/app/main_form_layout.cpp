// The stored layout of TForm1, in pixels at 96 dots per inch.

#include "forms/layout.h"

#include <iterator>

namespace {

constexpr forms::ControlLayout kForm1Controls[] = {
    {
        "TEdit", "Edit1",
        /*left*/ 208, /*top*/ 144, /*width*/ 101, /*height*/ 21,
        /*echo_mode*/ forms::emNone,
        /*tab_order*/ 0,
        /*text*/ "Edit1",
    },
};

constexpr forms::FormLayout kForm1 = {
    "TForm1", "Form1",
    /*left*/ 192, /*top*/ 114,
    /*client_width*/ 696, /*client_height*/ 480,
    /*caption*/ "Form1",
    /*color*/ forms::clBackground,
    // The bottom and right edges of Edit1 (144 + 21, 208 + 101).
    /*vert_range*/ 165, /*horz_range*/ 309,
    /*pixels_per_inch*/ 96,
    /*text_height*/ 13, /*text_width*/ 6,
    kForm1Controls, std::size(kForm1Controls),
};

constexpr const forms::FormLayout* kLayouts[] = {&kForm1};

}  // namespace

const forms::LayoutTable forms::program_layouts = {kLayouts, std::size(kLayouts)};
