#pragma once
// How the program ends when its window system goes away while it ends.
// Internal to the layer.
//
// Linux (X11): after a close the program still ends its X connection; Qt's
// last act is XCloseDisplay, a round trip to the server. If the X session
// ends in that moment (the window is already gone, so whoever ends the
// session may well think the program is done), Xlib calls its fatal I/O
// error handler, Qt's prints two messages and Xlib ends the process with
// exit code 1. Once the application has been told to terminate, that loss is
// expected: its windows are closed or closing and nothing is left to show,
// so the process ends at once with 0. Before that, Qt's handling stays.
// Linux (Wayland): the same rule. Qt's Wayland platform keeps reading and
// flushing the compositor's connection while the program ends; a compositor
// gone in that moment makes it print that the connection broke and end the
// process with 1, as a loss while the window is up does.
// Windows: the desktop is no server the program holds a connection to, so
// there is nothing to guard.

namespace mutefield::forms {

// Installs the guard, once the Qt application exists. No throw.
void guard_session_end() noexcept;

// From now on the end of the window system is no error. No throw.
void allow_session_end() noexcept;

}  // namespace mutefield::forms
