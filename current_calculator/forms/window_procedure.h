#pragma once
// The one window procedure of our window objects.

#include <windows.h>

#include <exception>

namespace voltamp::forms {

// Shows an error that escaped a window procedure (application.h).
void report_unhandled(std::exception_ptr error) noexcept;

// `this` travels in lpCreateParams and is stored on WM_NCCREATE, when the
// object takes its handle (attach). On WM_NCDESTROY it lets the handle go
// (detach), since Windows destroys the window, and children with their parent.
// Messages in between go to handle_message with the window's own handle,
// which stays valid while the object's owner is destroying it. No exception
// crosses into the system: it ends in the default error box.
template <class Window>
LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->attach(hwnd);
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcA(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
      self->detach();
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      return ::DefWindowProcA(hwnd, message, wparam, lparam);
    }
    return self->handle_message(hwnd, message, wparam, lparam);
  } catch (...) {
    report_unhandled(std::current_exception());
    return 0;
  }
}

}  // namespace voltamp::forms
