#pragma once
// Everything a program built on the form layer uses.

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/errors.h"
#include "forms/form.h"
#include "forms/message_dialog.h"
