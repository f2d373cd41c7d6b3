#include "app/program_layouts.h"
#include "app/version.h"
#include "forms/application.h"
#include "main_form.h"

int main(int argc, char* argv[]) {
  namespace forms = mutefield::forms;
  return forms::run_program(argc, argv, program::layouts, program::version, [](forms::TApplication& Application) {
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.Run();
  });
}
