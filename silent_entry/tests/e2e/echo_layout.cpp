// TForm1's own layout with one change, an echoing Edit1: what is typed shows,
// so the end-to-end test can see that its keys reach the field.

#include "app/main_form_layout.h"
#include "app/program_layouts.h"

namespace forms = mutefield::forms;

namespace {

constexpr forms::ControlLayout kControls[] = {[] {
  forms::ControlLayout edit1 = main_form::kEdit1;
  edit1.echo_mode = forms::emNormal;
  return edit1;
}()};

constexpr forms::FormLayout kForm1 = [] {
  forms::FormLayout form1 = main_form::kForm1;
  form1.controls = kControls;
  return form1;
}();

constexpr const forms::FormLayout* kLayouts[] = {&kForm1};

}  // namespace

const forms::LayoutTable program::layouts = kLayouts;
