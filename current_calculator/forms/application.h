#pragma once
// The application object: the title, the zero-size application window that
// carries the taskbar button, the forms it owns, the message loop with its
// keyboard pre-processing, and the default error box.

#include <windows.h>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/handles.h"

namespace voltamp::forms {

class TApplication : public TObject {
 public:
  // Forms the title from the program file's name, loads MAINICON (the system's
  // application icon when it is missing) and creates the application window
  // with the title as its caption. Throws EOSError.
  TApplication(HINSTANCE instance, int screen_pixels_per_inch);
  ~TApplication() override;
  // The application window holds a pointer to this object.
  TApplication(TApplication&&) = delete;
  TApplication& operator=(TApplication&&) = delete;

  // Runs the initialisation hook; none is installed, so it changes nothing.
  void Initialize() {}

  // Creates a form of class F, owned by the application. `reference` is set
  // before the construction runs and back to null when it fails; the error
  // then passes on. The first form created becomes the main form.
  template <class F>
  void CreateForm(F*& reference) {
    void* storage = ::operator new(sizeof(F));
    reference = static_cast<F*>(storage);
    F* form = nullptr;
    try {
      form = new (storage) F(*this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(storage);
      throw;
    }
    try {
      adopt(std::unique_ptr<TForm>(form));
    } catch (...) {
      reference = nullptr;  // the form is gone with the unique_ptr
      throw;
    }
  }

  // Shows the main form in the state the start-up information asks for and
  // processes messages until the quit message; then hides and destroys every
  // form. Errors of message handling go to the default error box.
  void Run();
  // Ends the loop after the current message: posts the quit message.
  void Terminate() noexcept { ::PostQuitMessage(0); }
  // Hides the forms and minimizes the application to its taskbar button;
  // Restore brings them back in the state they had.
  void Minimize();
  void Restore();

  // The default error box: the error's message, with a full stop when its
  // last character comes after '.', in a modal MessageBoxA with the error
  // icon, the title as caption, owned by the application window.
  void HandleException(std::exception_ptr error) noexcept;

  // The title, read back from the application window's caption.
  std::string Title() const;
  HWND Handle() const noexcept { return handle_.get(); }
  HICON Icon() const noexcept { return icon_; }
  HICON SmallIcon() const noexcept { return small_icon_ ? small_icon_.get() : icon_; }
  TForm* MainForm() const noexcept { return main_form_; }
  int ScreenPixelsPerInch() const noexcept { return screen_pixels_per_inch_; }

 private:
  template <class Window>
  friend LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
  void attach(HWND hwnd) noexcept { handle_.reset(hwnd); }
  void detach() noexcept { (void)handle_.release(); }
  LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void adopt(std::unique_ptr<TForm> form);
  void process_message(MSG& msg);

  int screen_pixels_per_inch_;
  UINT taskbar_created_ = 0;
  UniqueIcon own_icon_;
  UniqueIcon small_icon_;
  HICON icon_ = nullptr;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  bool minimized_ = false;
  std::vector<std::pair<TForm*, bool>> hidden_forms_;  // form, was maximized
  UniqueWindow handle_;
};

// The one application object of the process; set by Platform.
extern TApplication* Application;

// Platform start-up and its end. The constructor loads the process's
// floating-point settings, reads the decimal separator, measures the screen
// and creates Application; the destructor destroys it with all its forms.
class Platform {
 public:
  Platform();
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

 private:
  std::unique_ptr<TApplication> application_;
};

// An error escaped a window procedure: shown in the default error box while
// the application exists. No throw.
void report_unhandled(std::exception_ptr error) noexcept;

// The last-resort report of an error during start-up: a task-modal
// "Application Error" box with the error's class, the module, the raise
// address relative to the module and the message. Returns the exit code, 1.
int ReportStartUpError(std::exception_ptr error) noexcept;

// While it lives, every visible enabled window of the thread but `keep` is
// disabled, so that a modal box is the only one taking input; afterwards
// they are enabled again and the window that was active becomes active.
class TaskWindowsDisabled {
 public:
  explicit TaskWindowsDisabled(HWND keep) noexcept;
  ~TaskWindowsDisabled();
  TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
  TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK collect(HWND hwnd, LPARAM self) noexcept;
  HWND keep_;
  HWND active_;
  std::vector<HWND> disabled_;
};

}  // namespace voltamp::forms
