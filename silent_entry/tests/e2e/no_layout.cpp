// A program whose layout of TForm1 is missing: its start-up fails.

#include "forms/layout.h"

const forms::LayoutTable forms::program_layouts = {};
