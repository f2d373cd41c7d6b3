// The yardstick for Voltamp's start-up and memory: a bare Win32 program that
// shows the same windows (a zero-size owner window with a caption, the form
// with five labels, two fields and a button in the same font) written
// straight against the API, with no layout reading or error handling.
#include <windows.h>

namespace {

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = "BareWindow";
  RegisterClassExA(&window_class);
  // Like Voltamp's application window: it carries the taskbar button and owns
  // the form, and is never seen itself.
  HWND owner = CreateWindowExA(0, "BareWindow", "Bare", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                               0, 0, nullptr, nullptr, instance, nullptr);
  ShowWindow(owner, SW_SHOWNORMAL);
  HWND window = CreateWindowExA(0, "BareWindow", "Bare", WS_OVERLAPPEDWINDOW, 211, 180, 274, 173, owner,
                                nullptr, instance, nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  struct Control {
    const char* cls;
    const char* text;
    DWORD style;
    DWORD ex_style;
    int x, y, w, h;
  } const controls[] = {
      {"STATIC", "Label1 Label1 Label1 Label1 Label1 Label1", SS_LEFT, 0, 8, 8, 249, 33},
      {"STATIC", "Label2", SS_LEFTNOWORDWRAP, 0, 8, 56, 64, 13},
      {"STATIC", "Label3", SS_LEFTNOWORDWRAP, 0, 8, 88, 78, 13},
      {"STATIC", "Label4", SS_LEFTNOWORDWRAP, 0, 8, 120, 22, 13},
      {"STATIC", "", SS_LEFTNOWORDWRAP, 0, 48, 120, 105, 13},
      {"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 96, 48, 57, 21},
      {"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 96, 80, 57, 21},
      {"BUTTON", "Button1", WS_TABSTOP | BS_PUSHBUTTON, 0, 184, 80, 75, 25},
  };
  for (const Control& c : controls) {
    HWND child = CreateWindowExA(c.ex_style, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.w, c.h,
                                 window, nullptr, instance, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(window, show);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DestroyWindow(owner);
  DeleteObject(font);
  return 0;
}
