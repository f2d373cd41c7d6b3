// The layouts linked into Mutefield, the way resources are.

#include "main_form_layout.h"

namespace {

constexpr const forms::FormLayout* kLayouts[] = {&main_form::kForm1};

}  // namespace

const forms::LayoutTable forms::program_layouts = kLayouts;
