// Preloaded into Mutefield by the end-to-end test on Wayland: when the
// program is told to quit (its window closed), the compositor is killed
// first, so that what Qt still sends and reads while the program ends meets
// a connection that is gone. KILL_COMPOSITOR_PID names the compositor's
// process.

#include <dlfcn.h>

#include "server_killer.h"

// QCoreApplication::exit(int), by its mangled name: the probe needs no Qt
// headers to stand in for it.
extern "C" void _ZN16QCoreApplication4exitEi(int code) {
  using Exit = void (*)(int);
  static const auto real = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "_ZN16QCoreApplication4exitEi"));
  server_killer::kill_named_by("KILL_COMPOSITOR_PID");
  real(code);
}
