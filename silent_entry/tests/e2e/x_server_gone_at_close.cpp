// Preloaded into Mutefield by the end-to-end test: when the program closes
// its display, the X server is killed first, so the last round trip of
// XCloseDisplay meets a server that is gone. This is the moment a session
// ending right after the window went away hits by chance.
// KILL_X_SERVER_PID names the server's process.

#include <X11/Xlib.h>
#include <dlfcn.h>

#include "server_killer.h"

extern "C" int XCloseDisplay(Display* display) {
  using Close = int (*)(Display*);
  static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "XCloseDisplay"));
  server_killer::kill_named_by("KILL_X_SERVER_PID");
  return real(display);
}
