#include "main_form.h"

TForm1* Form1 = nullptr;
