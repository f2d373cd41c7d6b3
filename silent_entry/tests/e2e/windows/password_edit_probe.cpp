// A window Form1 with one Win32 password edit (ES_PASSWORD) holding "Edit1"
// and the keyboard focus, as Mutefield's Edit1 starts: what the UI
// Automation test reads beside Mutefield, to show what the system's own
// password field gives away. Closing the window ends it with code 0.
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

constexpr wchar_t kClassName[] = L"PasswordEditProbe";

// A Win32 call that failed, with GetLastError read at the call.
class Win32Error : public std::runtime_error {
 public:
  explicit Win32Error(const std::string& call)
      : std::runtime_error(call + " failed with error " + std::to_string(::GetLastError())) {}
};

struct WindowDestroyer {
  void operator()(HWND window) const noexcept {
    if (::IsWindow(window)) ::DestroyWindow(window);
  }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct ClassUnregisterer {
  HINSTANCE instance;
  void operator()(const wchar_t* name) const noexcept { ::UnregisterClassW(name, instance); }
};
using UniqueClass = std::unique_ptr<const wchar_t, ClassUnregisterer>;

// The edit is the form's one child; the form hands it the focus whenever
// it gets it itself.
LRESULT CALLBACK form_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      if (HWND edit = ::GetWindow(window, GW_CHILD)) ::SetFocus(edit);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

int run(HINSTANCE instance, int show) {
  WNDCLASSEXW form_class{};
  form_class.cbSize = sizeof form_class;
  form_class.lpfnWndProc = &form_procedure;
  form_class.hInstance = instance;
  form_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form_class.lpszClassName = kClassName;
  if (::RegisterClassExW(&form_class) == 0) throw Win32Error("RegisterClassExW");
  const UniqueClass registered(kClassName, ClassUnregisterer{instance});

  // Where and how large Mutefield's Form1 and Edit1 are.
  UniqueWindow form(::CreateWindowExW(0, kClassName, L"Form1", WS_OVERLAPPEDWINDOW, 192, 114, 704, 507, nullptr,
                                      nullptr, instance, nullptr));
  if (!form) throw Win32Error("CreateWindowExW(Form1)");
  HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"Edit1",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 242, 144, 118, 21,
                                form.get(), nullptr, instance, nullptr);
  if (edit == nullptr) throw Win32Error("CreateWindowExW(EDIT)");
  ::ShowWindow(form.get(), show);
  ::SetFocus(edit);

  MSG message;
  BOOL got = FALSE;
  while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (got < 0) throw Win32Error("GetMessageW");
  form.release();  // destroyed already, by its WM_CLOSE
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  try {
    return run(instance, show);
  } catch (const std::exception& error) {
    ::MessageBoxA(nullptr, error.what(), "password_edit_probe", MB_ICONERROR);
    return 1;
  }
}
