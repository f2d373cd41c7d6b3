// A program whose layout of TForm1 is missing: its start-up fails.

#include "app/program_layouts.h"

namespace forms = mutefield::forms;

const forms::LayoutTable program::layouts = {};
