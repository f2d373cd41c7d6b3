#include "forms/application.h"
#include "main_form.h"

int main(int argc, char* argv[]) {
  return forms::run_program(argc, argv, [](forms::TApplication& Application) {
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.Run();
  });
}
