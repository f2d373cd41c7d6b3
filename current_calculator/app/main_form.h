#pragma once
// The main window: its controls come from the layout "TForm1"; the click of
// Button1 is the program's one event of its own.

#include "forms/forms.h"

class TForm1 : public voltamp::forms::TForm {
 public:
  explicit TForm1(voltamp::forms::TApplication& owner);

  voltamp::forms::TLabel& Label1;
  voltamp::forms::TLabel& Label2;
  voltamp::forms::TLabel& Label3;
  voltamp::forms::TLabel& Label4;
  voltamp::forms::TEdit& Edit1;
  voltamp::forms::TEdit& Edit2;
  voltamp::forms::TLabel& Label5;
  voltamp::forms::TButton& Button1;
  // The current from the two fields into Label5; a text that is no number
  // and a zero resistance are answered with our own messages, every other
  // fault passes on to the application's default error box.
  void Button1Click(voltamp::forms::TObject* Sender);
};

extern TForm1* Form1;
