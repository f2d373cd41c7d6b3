// TForm1's layout with an echoing Edit1: what is typed shows, so the
// end-to-end test can see that its keys reach the field.

#include "forms/layout.h"

#include <iterator>

namespace {

constexpr forms::ControlLayout kControls[] = {
    {"TEdit", "Edit1", 208, 144, 101, 21, forms::emNormal, 0, "Edit1"},
};
constexpr forms::FormLayout kForm1 = {
    "TForm1", "Form1", 192, 114, 696, 480, "Form1", forms::clBackground,
    165, 309, 96, 13, 6, kControls, std::size(kControls),
};
constexpr const forms::FormLayout* kLayouts[] = {&kForm1};

}  // namespace

const forms::LayoutTable forms::program_layouts = {kLayouts, std::size(kLayouts)};
