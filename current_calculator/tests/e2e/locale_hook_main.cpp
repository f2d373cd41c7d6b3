// Voltamp with one addition for the tests: a message hook through which the
// test makes this very process change the user's decimal separator with
// SetLocaleInfoA. Wine keeps a copy of the regional settings in each process,
// so a change made by another process would not reach this one before a
// restart; the test then sends WM_SETTINGCHANGE to the application window,
// exactly as the system does after a change in the control panel.
#include <windows.h>

#include <exception>

#include "app/main_form.h"

namespace forms = voltamp::forms;

namespace {

UINT g_set_separator = 0;

// Sent (not posted) by the test, so the change is made when its SendMessage
// returns, before any notice the test sends next.
LRESULT CALLBACK on_call_window_procedure(int code, WPARAM sent_by_thread, LPARAM message) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(message);
  if (code == HC_ACTION && call->message == g_set_separator) {
    const char separator[2] = {static_cast<char>(call->wParam), '\0'};
    ::SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator);
  }
  return ::CallNextHookEx(nullptr, code, sent_by_thread, message);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  g_set_separator = ::RegisterWindowMessageA("VoltampTest.SetDecimalSeparator");
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &on_call_window_procedure, nullptr, ::GetCurrentThreadId());
  if (hook == nullptr) return 2;
  int code = 0;
  try {
    forms::Platform platform;
    forms::Application->Initialize();
    forms::Application->CreateForm(Form1);
    forms::Application->Run();
  } catch (...) {
    code = forms::ReportStartUpError(std::current_exception());
  }
  ::UnhookWindowsHookEx(hook);
  return code;
}
