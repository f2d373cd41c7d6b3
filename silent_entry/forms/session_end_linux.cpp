#include "session_end.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace mutefield::forms {

namespace {

bool x_session_may_end = false;
XIOErrorHandler qt_io_error_handler = nullptr;

// The memory that held a hidden text goes with the process, which cannot be
// dumped.
int on_x_io_error(Display* display) {
  if (x_session_may_end) std::_Exit(0);
  return qt_io_error_handler != nullptr ? qt_io_error_handler(display) : 0;
}

}  // namespace

void guard_session_end() noexcept {
  if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) return;
  qt_io_error_handler = XSetIOErrorHandler(&on_x_io_error);
}

void allow_session_end() noexcept { x_session_may_end = true; }

}  // namespace mutefield::forms
