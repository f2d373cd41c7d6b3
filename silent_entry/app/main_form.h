#pragma once
// The program's one window: a TForm from its stored layout, with one field.

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form.h"

class TForm1 : public forms::TForm {
 public:
  explicit TForm1(forms::TApplication& owner)
      : TForm(owner, "TForm1"), Edit1(control<forms::TEdit>("Edit1")) {}

  forms::TEdit& Edit1;
};

// The program-wide reference to the one TForm1; the application owns it.
extern TForm1* Form1;
