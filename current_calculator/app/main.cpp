// Voltamp: the current from a voltage and a resistance, with guarded input.
#include <windows.h>

#include <exception>

#include "app/main_form.h"

namespace forms = voltamp::forms;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    forms::Platform platform;                         // 1. platform start-up
    forms::Application->Initialize();                 // 2. application initialisation
    forms::Application->CreateForm(Form1);            // 3. the main window
    forms::Application->Run();                        // 4. the message loop
  } catch (...) {
    // Only start-up can get here: once the loop runs, errors end in the
    // default error box.
    return forms::ReportStartUpError(std::current_exception());
  }
  return 0;
}
