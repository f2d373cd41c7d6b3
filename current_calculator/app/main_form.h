#pragma once
// The main window: its controls come from the layout "TForm1"; the click of
// Button1 is the program's one event of its own.

#include "forms/forms.h"

class TForm1 : public forms::TForm {
 public:
  explicit TForm1(forms::TApplication& owner);

  forms::TLabel& Label1;
  forms::TLabel& Label2;
  forms::TLabel& Label3;
  forms::TLabel& Label4;
  forms::TEdit& Edit1;
  forms::TEdit& Edit2;
  forms::TLabel& Label5;
  forms::TButton& Button1;
  // The current from the two fields into Label5; a text that is no number
  // and a zero resistance are answered with our own messages, every other
  // fault passes on to the application's default error box.
  void Button1Click(forms::TObject* Sender);
};

extern TForm1* Form1;
