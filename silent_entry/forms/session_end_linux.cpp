#include "session_end.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace mutefield::forms {

namespace {

// Set on the main thread, read on Qt's Wayland event thread too.
std::atomic<bool> session_may_end = false;
XIOErrorHandler qt_io_error_handler = nullptr;

// The memory that held a hidden text goes with the process, which cannot be
// dumped.
int on_x_io_error(Display* display) {
  if (session_may_end) std::_Exit(0);
  return qt_io_error_handler != nullptr ? qt_io_error_handler(display) : 0;
}

}  // namespace

void guard_session_end() noexcept {
  if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) return;
  qt_io_error_handler = XSetIOErrorHandler(&on_x_io_error);
}

void allow_session_end() noexcept { session_may_end = true; }

}  // namespace mutefield::forms

// Wayland has no handler to install: Qt's Wayland platform asks the client
// library why the connection failed and ends the process with 1 itself. The
// program's dynamic symbol table holds this function (the layer's link
// options), so the library's callers reach it before the library's own, as
// they reach the guard's free; it answers as the library does, and once the
// session may end, a failed connection ends the process here with 0.
extern "C" int wl_display_get_error(struct wl_display* display) {
  using GetError = int (*)(struct wl_display*);
  // Loaded by Qt's Wayland platform, privately, before any call can come
  // here: a plain RTLD_NEXT lookup would not see it.
  static const auto real = [] {
    void* library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return library != nullptr ? reinterpret_cast<GetError>(::dlsym(library, "wl_display_get_error")) : nullptr;
  }();
  const int error = real != nullptr ? real(display) : EPIPE;
  if (error != 0 && mutefield::forms::session_may_end) std::_Exit(0);
  return error;
}
