#pragma once
// TApplication: the Qt application object, the windows it owns, and the
// loop that runs them.

#include "form.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mutefield::forms {

class QtApplication;

class TApplication {
 public:
  // Creates the Qt application with the process's arguments unchanged; its
  // palette and default font follow the desktop, its application version is
  // version. Windows are made from layouts, which must outlive the
  // application. If Qt cannot start (no display, no platform plugin) the
  // error is reported as a start-up error and the process ends with exit
  // code 1.
  TApplication(int& argc, char** argv, LayoutTable layouts, std::string_view version);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  // Destroys the owned windows, newest first, then the Qt application.
  ~TApplication();

  // Runs the optional start-up hook, if one was installed.
  void Initialize();
  void (*InitProc)() = nullptr;

  // Creates a window of class T, owned by this application. reference
  // points at the window from before its construction; if construction
  // throws it is reset to null and the error passes on. The first window
  // created becomes the main window.
  template <class T>
  void CreateForm(T*& reference);

  // Shows the main window, then waits for an event and handles it, then
  // carries out calls queued for the main thread, until terminated. An error
  // raised while handling an event is shown and the loop goes on.
  void Run();

  // Marks the application terminated and tells Qt to quit; no effect when
  // already terminated. From then on the end of the window system (the X
  // display, the Wayland compositor) is no error:
  // should the display go away while the program ends, it still ends with 0.
  void Terminate();
  bool Terminated() const noexcept { return terminated_; }

  TForm* MainForm() const noexcept { return main_form_; }
  // The layouts the windows are made from.
  LayoutTable layouts() const noexcept { return layouts_; }

  // Shows error in a critical message box: its message with a full stop
  // added by the loop's rule. No throw.
  void HandleException(const std::exception_ptr& error) noexcept;

 private:
  void adopt(std::unique_ptr<TForm> form);

  LayoutTable layouts_;
  std::unique_ptr<QtApplication> qt_;
  std::vector<std::unique_ptr<TForm>> components_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

template <class T>
void TApplication::CreateForm(T*& reference) {
  static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes windows");
  components_.reserve(components_.size() + 1);
  void* storage = ::operator new(sizeof(T));
  reference = static_cast<T*>(storage);
  T* form = nullptr;
  try {
    form = ::new (storage) T(*this);
  } catch (...) {
    reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  adopt(std::unique_ptr<TForm>(form));
}

// Runs a program's start-up steps on a new TApplication of layouts and
// version. An error leaving them gets the last-resort report (exit code 1);
// otherwise the application is destroyed with its windows and the result
// is 0.
int run_program(int& argc, char** argv, LayoutTable layouts, std::string_view version,
                const std::function<void(TApplication&)>& steps);

}  // namespace mutefield::forms
