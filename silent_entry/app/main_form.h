#pragma once
// The program's one window: a TForm from its stored layout, with one field.

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form.h"

class TForm1 : public mutefield::forms::TForm {
 public:
  explicit TForm1(mutefield::forms::TApplication& owner)
      : TForm(owner, "TForm1"), Edit1(control<mutefield::forms::TEdit>("Edit1")) {}

  mutefield::forms::TEdit& Edit1;
};

// The program-wide reference to the one TForm1; the application owns it.
extern TForm1* Form1;
