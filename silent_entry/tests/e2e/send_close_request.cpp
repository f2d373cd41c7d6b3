// Asks a window to close.
// Usage: send_close_request [--net] <window id>
// Plain: a WM_DELETE_WINDOW client message to the window, as a window manager
// sends it (ICCCM 4.2.8.1). --net: a _NET_CLOSE_WINDOW request to the root
// window, so the window manager itself closes the window, as a pager or a
// task bar asks it to (EWMH, _NET_CLOSE_WINDOW).

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
  int arg = 1;
  const bool net = arg < argc && std::strcmp(argv[arg], "--net") == 0;
  if (net) ++arg;
  if (argc != arg + 1) {
    std::fprintf(stderr, "usage: %s [--net] <window id>\n", argv[0]);
    return 2;
  }
  const Window window = std::strtoul(argv[arg], nullptr, 0);
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "send_close_request: cannot open the display\n");
    return 1;
  }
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
  return 0;
}
