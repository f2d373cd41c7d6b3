// Compiled with the execution character set CP1251: the literals below are
// the program's texts as the system's A functions read them.
#include "app/main_form.h"

#include "calculation/current.h"
#include "runtime/decimal_separator.h"
#include "runtime/errors.h"

namespace forms = voltamp::forms;

TForm1* Form1 = nullptr;

TForm1::TForm1(forms::TApplication& owner)
    : TForm(owner, "TForm1", {{"Button1Click", [this](forms::TObject* sender) { Button1Click(sender); }}}),
      Label1(control<forms::TLabel>("Label1")),
      Label2(control<forms::TLabel>("Label2")),
      Label3(control<forms::TLabel>("Label3")),
      Label4(control<forms::TLabel>("Label4")),
      Edit1(control<forms::TEdit>("Edit1")),
      Edit2(control<forms::TEdit>("Edit2")),
      Label5(control<forms::TLabel>("Label5")),
      Button1(control<forms::TButton>("Button1")) {}

void TForm1::Button1Click(forms::TObject* /*Sender*/) {
  // Emptied first, so that after any fault an earlier result is gone.
  Label5.SetCaption("");
  double current = 0;
  try {
    current = calculation::compute_current(Edit1.Text(), Edit2.Text(), runtime::decimal_separator());
  } catch (const runtime::EZeroDivide&) {
    // The first letter is a Latin C, as the message has always been shown.
    forms::ShowMessage("Cопротивление не может быть равно нулю!");
    return;
  } catch (const runtime::EConvertError&) {
    // A lone carriage return: the dialog shows the two sentences on two lines.
    forms::ShowMessage("Напряжение и сопротивление должны быть заданы числом.\r"
                                "При записи дробного числа используйте запятую.");
    return;
  }
  Label5.SetCaption(calculation::current_caption(current, runtime::decimal_separator()));
}
