#include "forms/message_dialog.h"

#include <windows.h>

#include <algorithm>

#include "forms/application.h"
#include "forms/errors.h"
#include "forms/handles.h"
#include "forms/window_procedure.h"

namespace voltamp::forms {
namespace {

enum DialogControl : int { kMessageText = 0xFFFF, kOkButton = IDOK };

constexpr char kDialogClass[] = "FormsMessageDialog";
// Sizes in dialog units (4 per average character width, 8 per line height),
// so the dialog grows with the message font.
constexpr int kMarginX = 8, kMarginY = 8, kButtonGap = 8, kButtonWidth = 50, kButtonHeight = 14;

class MessageDialog {
 public:
  explicit MessageDialog(const std::string& text);
  void run();

 private:
  friend LRESULT CALLBACK forms::window_procedure<MessageDialog>(HWND, UINT, WPARAM, LPARAM);
  void attach(HWND hwnd) noexcept { handle_.reset(hwnd); }
  void detach() noexcept {
    (void)handle_.release();
    closed_ = true;
  }
  LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const std::string& text_;
  UniqueFont font_;
  bool closed_ = false;
  UniqueWindow handle_;
};

MessageDialog::MessageDialog(const std::string& text) : text_(text) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    raise_last_error("SystemParametersInfoA");
  font_.reset(::CreateFontIndirectA(&metrics.lfMessageFont));
  if (!font_) raise_last_error("CreateFontIndirectA");

  static const ATOM atom = [] {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &window_procedure<MessageDialog>;
    window_class.hInstance = ::GetModuleHandleA(nullptr);
    window_class.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    window_class.lpszClassName = kDialogClass;
    const ATOM registered = ::RegisterClassExA(&window_class);
    if (registered == 0) raise_last_error("RegisterClassExA");
    return registered;
  }();
  (void)atom;

  // Lay the text out as the static control will draw it.
  HWND active = ::GetActiveWindow();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoA(::MonitorFromWindow(active, MONITOR_DEFAULTTOPRIMARY), &monitor))
    raise_last_error("GetMonitorInfoA");
  const RECT screen = monitor.rcMonitor;
  const UINT text_flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  RECT text_rect{0, 0, (screen.right - screen.left) / 2, 0};
  int unit_x = 0, unit_y = 0;
  {
    ScreenDc dc(font_.get());
    TEXTMETRICA tm{};
    if (!::GetTextMetricsA(dc.get(), &tm)) raise_last_error("GetTextMetricsA");
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE alphabet{};
    ::GetTextExtentPoint32A(dc.get(), kAlphabet, 52, &alphabet);
    unit_x = (alphabet.cx / 26 + 1) / 2;
    unit_y = tm.tmHeight;
    if (::DrawTextA(dc.get(), text_.c_str(), static_cast<int>(text_.size()), &text_rect,
                    text_flags | DT_CALCRECT) == 0 && !text_.empty())
      raise_last_error("DrawTextA");
  }
  const int margin_x = ::MulDiv(kMarginX, unit_x, 4), margin_y = ::MulDiv(kMarginY, unit_y, 8);
  const int button_w = ::MulDiv(kButtonWidth, unit_x, 4), button_h = ::MulDiv(kButtonHeight, unit_y, 8);
  const int gap = ::MulDiv(kButtonGap, unit_y, 8);
  const int text_w = text_rect.right - text_rect.left, text_h = text_rect.bottom - text_rect.top;
  const int client_w = std::max(text_w, button_w) + 2 * margin_x;
  const int client_h = margin_y + text_h + gap + button_h + margin_y;

  // A fixed dialog frame: caption and close box, no icon, no resizing.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  RECT outer{0, 0, client_w, client_h};
  ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const int left = screen.left + (screen.right - screen.left - width) / 2;
  const int top = screen.top + (screen.bottom - screen.top - height) / 2;

  const std::string title = Application != nullptr ? Application->Title() : std::string();
  HWND owner = Application != nullptr ? Application->Handle() : nullptr;
  HWND hwnd = ::CreateWindowExA(ex_style, kDialogClass, title.c_str(), style, left, top, width, height,
                                owner, nullptr, ::GetModuleHandleA(nullptr), this);
  if (hwnd == nullptr) raise_last_error("CreateWindowExA");

  HWND label = ::CreateWindowExA(0, "STATIC", text_.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                 margin_x, margin_y, text_w, text_h, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageText)),
                                 ::GetModuleHandleA(nullptr), nullptr);
  if (label == nullptr) raise_last_error("CreateWindowExA");
  ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  HWND button = ::CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                  (client_w - button_w) / 2, margin_y + text_h + gap, button_w, button_h,
                                  hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOkButton)),
                                  ::GetModuleHandleA(nullptr), nullptr);
  if (button == nullptr) raise_last_error("CreateWindowExA");
  ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void MessageDialog::run() {
  HWND hwnd = handle_.get();
  {
    // Ends before the dialog is hidden: the program's windows are enabled and
    // the one that was active is activated while the dialog still stands.
    // Hidden first, the dialog would hand the activation to another
    // program's window, as its own windows were still disabled.
    TaskWindowsDisabled modal(hwnd);
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(hwnd);
    ::SetFocus(::GetDlgItem(hwnd, kOkButton));
    MSG msg{};
    while (!closed_) {
      const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        // The quit message belongs to the application's loop: hand it back.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (got == -1) raise_last_error("GetMessageA");
      // The dialog manager gives Enter to the default button (IDOK), Escape to
      // cancel (IDCANCEL) and Space to the focused button.
      if (!::IsDialogMessageA(hwnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    }
  }
  ::ShowWindow(hwnd, SW_HIDE);
}

LRESULT MessageDialog::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) closed_ = true;
      return 0;
    case WM_CLOSE:
      closed_ = true;
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(kOkButton, DC_HASDEFID);
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
      return ::DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

void ShowMessage(const std::string& text_cp1251) {
  MessageDialog dialog(text_cp1251);
  dialog.run();
}

}  // namespace voltamp::forms
