// Asks a window to close.
// Usage: send_close_request [--net] [--stop-when-gone PID] <window id>
// Plain: a WM_DELETE_WINDOW client message to the window, as a window manager
// sends it (ICCCM 4.2.8.1). --net: a _NET_CLOSE_WINDOW request to the root
// window, so the window manager itself closes the window, as a pager or a
// task bar asks it to (EWMH, _NET_CLOSE_WINDOW). --stop-when-gone: then waits
// (10 s at most) until the window is destroyed and stops process PID with
// SIGSTOP at once, in the middle of whatever it does after; exit code 1 if
// the window stays.

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool wait_until_destroyed(Display* display, Window window) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == DestroyNotify && event.xdestroywindow.window == window) return true;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 100);
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  int arg = 1;
  const bool net = arg < argc && std::strcmp(argv[arg], "--net") == 0;
  if (net) ++arg;
  long stop_pid = 0;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--stop-when-gone") == 0) {
    stop_pid = std::strtol(argv[arg + 1], nullptr, 10);
    arg += 2;
  }
  if (argc != arg + 1) {
    std::fprintf(stderr, "usage: %s [--net] [--stop-when-gone PID] <window id>\n", argv[0]);
    return 2;
  }
  const Window window = std::strtoul(argv[arg], nullptr, 0);
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "send_close_request: cannot open the display\n");
    return 1;
  }
  // Watched from before the request, so the destruction cannot be missed.
  if (stop_pid != 0) XSelectInput(display.get(), window, StructureNotifyMask);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  Window target = window;
  long mask = NoEventMask;
  if (net) {
    event.xclient.message_type = XInternAtom(display.get(), "_NET_CLOSE_WINDOW", False);
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // source: a pager, i.e. the user's direct wish
    target = DefaultRootWindow(display.get());
    mask = SubstructureRedirectMask | SubstructureNotifyMask;
  } else {
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
  }
  if (XSendEvent(display.get(), target, False, mask, &event) == 0) return 1;
  XSync(display.get(), False);
  if (stop_pid == 0) return 0;
  if (!wait_until_destroyed(display.get(), window)) return 1;
  return kill(static_cast<pid_t>(stop_pid), SIGSTOP) == 0 ? 0 : 1;
}
