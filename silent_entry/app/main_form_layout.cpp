// The layouts linked into Mutefield, the way resources are.

#include "main_form_layout.h"
#include "program_layouts.h"

namespace forms = mutefield::forms;

namespace {

constexpr const forms::FormLayout* kLayouts[] = {&main_form::kForm1};

}  // namespace

const forms::LayoutTable program::layouts = kLayouts;
