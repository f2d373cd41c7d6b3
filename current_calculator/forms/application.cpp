#include "forms/application.h"

#include <cstdint>

#include "forms/errors.h"
#include "numeric/extended.h"
#include "runtime/decimal_separator.h"
#include "runtime/errors.h"

namespace voltamp::forms {

TApplication* Application = nullptr;

namespace {

constexpr char kApplicationClass[] = "FormsApplication";

// Algorithm of the title: the program file's path in room for 256
// characters, the name after the last backslash, cut at its first full stop,
// every character but the first lower-cased by the ANSI code page's rules.
std::string title_from_module(HINSTANCE instance) {
  char path[256] = {};
  const DWORD length = ::GetModuleFileNameA(instance, path, sizeof path);
  if (length == 0) raise_last_error("GetModuleFileNameA");
  std::string name(path, length < sizeof path ? length : sizeof path - 1);
  const size_t slash = name.find_last_of('\\');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  if (name.size() > 1) ::CharLowerBuffA(&name[1], static_cast<DWORD>(name.size() - 1));
  return name;
}

}  // namespace

TApplication::TApplication(HINSTANCE instance, int screen_pixels_per_inch)
    : screen_pixels_per_inch_(screen_pixels_per_inch) {
  const std::string title = title_from_module(instance);

  own_icon_.reset(static_cast<HICON>(
      ::LoadImageA(instance, "MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
  small_icon_.reset(static_cast<HICON>(::LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON),
                                                    ::GetSystemMetrics(SM_CYSMICON), 0)));
  icon_ = own_icon_ ? own_icon_.get() : ::LoadIconA(nullptr, MAKEINTRESOURCEA(32512) /* IDI_APPLICATION */);

  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &window_procedure<TApplication>;
  window_class.hInstance = instance;
  window_class.hIcon = icon_;
  window_class.lpszClassName = kApplicationClass;
  if (::RegisterClassExA(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    raise_last_error("RegisterClassExA");

  // Zero width and height: never seen itself, it only carries the title,
  // the icon and the taskbar button, and owns the forms.
  HWND handle = ::CreateWindowExA(0, kApplicationClass, title.c_str(),
                                  WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                  ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2,
                                  0, 0, nullptr, nullptr, instance, this);
  if (handle == nullptr) raise_last_error("CreateWindowExA");
  ::SendMessageA(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageA(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon()));

  // The taskbar button's menu offers Restore, Minimize and Close only.
  if (HMENU menu = ::GetSystemMenu(handle, FALSE)) {
    ::DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
  }
  // Sent to every top-level window when the taskbar comes back; the regional
  // settings may have changed meanwhile.
  taskbar_created_ = ::RegisterWindowMessageA("TaskbarCreated");
}

TApplication::~TApplication() {
  main_form_ = nullptr;
  forms_.clear();
  handle_.reset();
}

void TApplication::adopt(std::unique_ptr<TForm> form) {
  TForm* raw = form.get();
  forms_.push_back(std::move(form));
  if (main_form_ == nullptr) main_form_ = raw;
  ::SendMessageA(raw->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageA(raw->Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon()));
}

std::string TApplication::Title() const {
  char title[256] = {};
  const int length = handle_ ? ::GetWindowTextA(handle_.get(), title, sizeof title) : 0;
  return std::string(title, static_cast<size_t>(length > 0 ? length : 0));
}

void TApplication::Run() {
  if (main_form_ != nullptr) {
    // The show request Windows hands to the process decides the start state.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoA(&startup);
    const int requested = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    if (requested == SW_SHOWMINNOACTIVE) {
      hidden_forms_.push_back({main_form_, false});
      minimized_ = true;
      ::ShowWindow(handle_.get(), SW_SHOWMINNOACTIVE);
    } else {
      ::ShowWindow(handle_.get(), SW_SHOWNOACTIVATE);
      main_form_->Show(requested == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
      ::SetForegroundWindow(main_form_->Handle());
    }
  }

  // GetMessage waits while the queue is empty: no processor time when idle.
  MSG msg{};
  for (;;) {
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) break;
    if (got == -1) raise_last_error("GetMessageA");
    try {
      process_message(msg);
    } catch (...) {
      HandleException(std::current_exception());
    }
  }

  // Exit steps: hide what is shown, then destroy the forms with their controls.
  for (auto& form : forms_) form->Hide();
  ::ShowWindow(handle_.get(), SW_HIDE);
  main_form_ = nullptr;
  forms_.clear();
}

void TApplication::process_message(MSG& msg) {
  TForm* form = TForm::FromHandle(msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr);
  if (form != nullptr && form->HandleDialogKey(msg)) return;
  const bool mouse_press = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                           msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN;
  if (form != nullptr && mouse_press) form->SetMousePress(true);
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
  if (form != nullptr && mouse_press) form->SetMousePress(false);
}

void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  hidden_forms_.clear();
  for (auto& form : forms_)
    if (::IsWindowVisible(form->Handle())) {
      hidden_forms_.push_back({form.get(), ::IsZoomed(form->Handle()) != FALSE});
      form->Hide();
    }
  ::ShowWindow(handle_.get(), SW_SHOWMINNOACTIVE);
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  ::ShowWindow(handle_.get(), SW_SHOWNOACTIVATE);
  ::ShowWindow(handle_.get(), SW_RESTORE);
  for (auto& [form, maximized] : hidden_forms_) form->Show(maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  hidden_forms_.clear();
  if (main_form_ != nullptr) ::SetForegroundWindow(main_form_->Handle());
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  try {
    std::string text = error_facts(error).message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    const std::string title = Title();
    TaskWindowsDisabled modal(handle_.get());
    ::MessageBoxA(handle_.get(), text.c_str(), title.c_str(), MB_ICONERROR | MB_OK);
  } catch (...) {
    // Out of memory for the texts: nothing left that could show the error.
  }
}

LRESULT TApplication::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTINGCHANGE || (message == taskbar_created_ && taskbar_created_ != 0)) {
    runtime::reload_decimal_separator();
    return ::DefWindowProcA(hwnd, message, wparam, lparam);
  }
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          // Close in the taskbar button's menu closes the main window.
          if (main_form_ != nullptr) main_form_->Close();
          return 0;
        case SC_MINIMIZE:
          Minimize();
          return 0;
        case SC_RESTORE:
          Restore();
          return 0;
        case SC_MAXIMIZE:
        case SC_MOVE:
        case SC_SIZE:
          return 0;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      if (main_form_ != nullptr) main_form_->Close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The log-on ends: leave the loop so the exit steps still run.
      if (wparam) Terminate();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, message, wparam, lparam);
}

Platform::Platform() {
  // Before anything else, as the run-time environment's first step.
  numeric::load_control_word(numeric::kComputeControlWord);
  runtime::load_decimal_separator();
  int pixels_per_inch = 96;
  {
    ScreenDc dc;
    pixels_per_inch = ::GetDeviceCaps(dc.get(), LOGPIXELSY);
  }
  application_ = std::make_unique<TApplication>(::GetModuleHandleA(nullptr), pixels_per_inch);
  Application = application_.get();
}

Platform::~Platform() {
  application_.reset();
  Application = nullptr;
}

void report_unhandled(std::exception_ptr error) noexcept {
  if (Application != nullptr) Application->HandleException(error);
}

int ReportStartUpError(std::exception_ptr error) noexcept {
  try {
    const ErrorFacts facts = error_facts(error);
    const void* address = facts.raised_at;
    HMODULE module = nullptr;
    if (address == nullptr ||
        !::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(address), &module))
      module = ::GetModuleHandleA(nullptr);
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(module, path, sizeof path);
    std::string file(path, length);
    const size_t slash = file.find_last_of('\\');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    const std::uintptr_t relative =
        address == nullptr ? 0 : reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);

    const std::string text = last_resort_text(facts, file, relative);
    ::MessageBoxA(nullptr, text.c_str(), "Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  } catch (...) {
    // Nothing more can be shown; the exit code still tells.
  }
  return 1;
}

TaskWindowsDisabled::TaskWindowsDisabled(HWND keep) noexcept : keep_(keep), active_(::GetActiveWindow()) {
  ::EnumThreadWindows(::GetCurrentThreadId(), &TaskWindowsDisabled::collect, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK TaskWindowsDisabled::collect(HWND hwnd, LPARAM self_pointer) noexcept {
  auto* self = reinterpret_cast<TaskWindowsDisabled*>(self_pointer);
  if (hwnd != self->keep_ && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
    try {
      self->disabled_.push_back(hwnd);
    } catch (...) {
      return FALSE;
    }
    ::EnableWindow(hwnd, FALSE);
  }
  return TRUE;
}

TaskWindowsDisabled::~TaskWindowsDisabled() {
  for (HWND hwnd : disabled_)
    if (::IsWindow(hwnd)) ::EnableWindow(hwnd, TRUE);
  if (active_ != nullptr && ::IsWindow(active_)) ::SetActiveWindow(active_);
}

}  // namespace voltamp::forms
