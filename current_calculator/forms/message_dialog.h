#pragma once
// The message dialog: one text and an OK button, modal, built for each call.

#include <string>

namespace voltamp::forms {

// Shows `text_cp1251` in a new dialog captioned with the application title,
// in the system's message-box font, with a line break at each CR or LF and
// words wrapped at half the screen's width, centred on the screen. OK is both
// the default and the cancel button. Returns when the user has closed it;
// the program's other windows take no input meanwhile. Throws EOSError when
// the system refuses the window.
void ShowMessage(const std::string& text_cp1251);

}  // namespace voltamp::forms
