#pragma once
// TForm: a top-level window built from its stored layout, with automatic
// scrolling over its content.

#include "controls.h"
#include "errors.h"
#include "layout.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QScrollArea;
class QWidget;

namespace mutefield::forms {

class TApplication;
class FormWidget;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm {
 public:
  // Reads the layout stored for class_name, creates the controls, applies
  // the scaling rule, then the rules of a complete layout (automatic
  // heights, the active control). The Qt window exists afterwards, hidden.
  // Throws EResNotFound, EClassNotFound.
  TForm(TApplication& owner, std::string_view class_name);
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  virtual ~TForm();

  const std::string& Name() const noexcept { return name_; }
  std::string Caption() const;
  int Left() const;
  int Top() const;
  int ClientWidth() const;
  int ClientHeight() const;
  int PixelsPerInch() const noexcept { return pixels_per_inch_; }

  // Scroll ranges: the largest right and bottom edges of the visible
  // controls, in content coordinates.
  int HorzRange() const noexcept { return horz_range_; }
  int VertRange() const noexcept { return vert_range_; }

  TControl* ActiveControl() const noexcept { return active_control_; }
  // Makes control the one that gets the focus when the window does.
  void SetActiveControl(TControl* control) noexcept { active_control_ = control; }

  void Show();
  void Hide();
  // The close procedure: close query, close action, and for the main window
  // the end of the application instead of the action.
  void Close();

  // Recomputes the scroll ranges after a control moved, resized, appeared
  // or vanished, or the window changed size.
  void Realign();

  // Gives the keyboard focus to the active control, if any.
  void FocusActiveControl();

  QScrollArea& qt_widget() const noexcept;
  // The widget the controls live in; it moves as the window scrolls.
  QWidget& content() const noexcept;

 protected:
  // Whether the window may close; a derived window may refuse.
  virtual bool CloseQuery() { return true; }
  // May change the action chosen for a close request.
  virtual void DoClose(TCloseAction& /*action*/) {}

  // The control named name, of class T. Throws EComponentError.
  template <class T>
  T& control(std::string_view name) const {
    for (const auto& control : controls_)
      if (control->Name() == name)
        if (auto* typed = dynamic_cast<T*>(control.get())) return *typed;
    throw EComponentError("Component " + std::string(name) + " not found in " + name_);
  }

 private:
  void read_layout(const FormLayout& layout);
  void scale_controls(const FormLayout& layout);
  void choose_active_control();

  TApplication& owner_;
  std::string name_;
  int pixels_per_inch_ = 96;
  // Declared before the controls: the controls delete their widgets first,
  // then this deletes the window with its (by then empty) content.
  std::unique_ptr<FormWidget> widget_;
  std::vector<std::unique_ptr<TControl>> controls_;
  TControl* active_control_ = nullptr;
  int horz_range_ = 0;
  int vert_range_ = 0;
};

}  // namespace mutefield::forms
