// Preloaded into Mutefield by the end-to-end test: when the program closes
// its display, the X server is killed first, so the last round trip of
// XCloseDisplay meets a server that is gone. This is the moment a session
// ending right after the window went away hits by chance.
// KILL_X_SERVER_PID names the server's process.

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Whether process pid has ended (is gone or a zombie): its sockets are closed.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field; ++i) {}
  return !stat || field == "Z";
}

}  // namespace

extern "C" int XCloseDisplay(Display* display) {
  using Close = int (*)(Display*);
  static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "XCloseDisplay"));
  if (const char* text = std::getenv("KILL_X_SERVER_PID")) {
    const auto pid = static_cast<pid_t>(std::atol(text));
    kill(pid, SIGKILL);
    for (int i = 0; i < 200 && !ended(pid); ++i) usleep(25000);
  }
  return real(display);
}
