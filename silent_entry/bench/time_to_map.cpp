// Starts a program and prints the microseconds from just before exec until
// the X server maps its top-level window with the given title; then ends the
// program. Usage: time_to_map TITLE PROGRAM [ARGUMENTS...]
// Watching MapNotify on one connection is exact and, unlike polling with
// xdotool, puts no load on the server while the program starts.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "time_to_map: cannot open the display\n");
    return 1;
  }
  Display* d = display.get();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }

  bool mapped = false;
  while (!mapped && Clock::now() - start < std::chrono::seconds(10)) {
    while (!mapped && XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type != MapNotify) continue;
      // Qt writes WM_NAME as UTF8_STRING, which XFetchName refuses.
      XTextProperty name{};
      if (XGetWMName(d, event.xmap.window, &name) != 0 && name.value != nullptr) {
        mapped = std::strlen(argv[1]) == name.nitems &&
                 std::memcmp(name.value, argv[1], name.nitems) == 0;
        XFree(name.value);
      }
    }
    if (mapped) break;
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 100);
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (!mapped) {
    std::fprintf(stderr, "time_to_map: no window titled '%s' within 10 s\n", argv[1]);
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(elapsed.count()));
  return 0;
}
