#pragma once
// A top-level window built from its window layout (forms/layout.h): its own
// settings, its controls with positions, captions and tab order, and the event
// bindings, which name methods the derived form offers in a MethodTable.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/controls.h"
#include "forms/errors.h"
#include "forms/handles.h"
#include "forms/layout.h"
#include "forms/window_procedure.h"

namespace voltamp::forms {

class TApplication;

// The methods a layout may bind events to, by name.
using MethodTable = std::vector<std::pair<std::string, TNotifyEvent>>;

class TForm : public TObject {
 public:
  // Reads the layout resource named `class_name`, scales it to the screen,
  // creates the controls and the hidden window, owned by the application
  // window. Throws EResNotFound without the resource, EReadError for a layout
  // that does not fit (another class, unknown method), EOSError when the
  // system refuses a window or font.
  TForm(TApplication& owner, const std::string& class_name, MethodTable methods);
  ~TForm() override;
  // The window holds a pointer to this object, so it stays where it is.
  TForm(TForm&&) = delete;
  TForm& operator=(TForm&&) = delete;

  HWND Handle() const noexcept { return handle_.get(); }
  const std::string& Name() const noexcept { return name_; }

  // Shows the window with a ShowWindow command (normal or maximized).
  void Show(int show_command);
  // Hides the window, keeping its size and state for the next Show.
  void Hide();
  // Asks the window to close; the main form's closing ends the application.
  void Close();

  // The keys that move the focus or press the focused button, for a key
  // message bound for one of the form's controls; true when it was taken and
  // must not be dispatched. Errors of a click pass to the caller.
  bool HandleDialogKey(const MSG& msg);
  // Set around the dispatch of a mouse press, so that a field entered by the
  // mouse keeps the caret where the click puts it and selects nothing.
  void SetMousePress(bool pressed) noexcept { mouse_press_ = pressed; }

  // The form whose window `handle` is; null for any other window.
  static TForm* FromHandle(HWND handle) noexcept;

 protected:
  // The control named `name`, of class T. Throws EComponentError
  // "Component <name> not found in <form name>" when the form has no control
  // of that name or it is of another class.
  template <class T>
  T& control(std::string_view name) const {
    for (const auto& each : controls_)
      if (each->Name() == name)
        if (T* typed = dynamic_cast<T*>(each.get())) return *typed;
    raise(EComponentError("Component " + std::string(name) + " not found in " + name_));
  }

 private:
  // The height of a "0" in the layout's font as designed and as the screen
  // draws it; controls scale by their ratio.
  struct TextScale {
    int design_text_height;
    int text_height;
    Bounds scaled(Bounds bounds) const noexcept;
  };

  // The construction's steps, in their order. read_layout loads the layout
  // and takes the form's own settings; scale_font creates the font for the
  // screen's density; create_controls builds the controls, scaled, and the
  // extent they cover; apply_tab_order sorts the tab stops; place_window
  // creates the window and the controls' windows in it, stacked in layout
  // order; place_labels_before_fields moves each label that names a field to
  // just before it, where screen readers look for a field's name.
  Layout read_layout();
  TextScale scale_font(const LayoutElement& form);
  void create_controls(const std::vector<LayoutControl>& layout_controls, TextScale scale,
                       const MethodTable& methods);
  std::unique_ptr<TControl> create_control(const LayoutControl& element, Bounds bounds,
                                           const MethodTable& methods) const;
  void apply_tab_order();
  void place_window(const LayoutElement& form);
  void place_labels_before_fields();

  template <class Window>
  friend LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
  void attach(HWND hwnd) noexcept { handle_.reset(hwnd); }
  void detach() noexcept;
  LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void on_command(HWND control, WORD code);
  void on_activate(bool active);
  void focus_active_control();
  void select_next(HWND from, bool forward);
  TControl* control_of(HWND handle) const noexcept;
  // Keeps a label that names a field from painting over that field, with
  // the DC the label is about to paint with.
  void keep_field_clear(HWND label, HDC dc) const noexcept;
  void update_scroll_bars();
  void scroll_to(int bar, int position);
  void on_scroll(int bar, WORD code);

  TApplication& owner_;
  std::string name_;
  std::string class_name_;
  int color_index_ = COLOR_BTNFACE;
  int font_color_index_ = COLOR_WINDOWTEXT;
  UniqueFont font_;
  std::vector<std::unique_ptr<TControl>> controls_;  // layout order = creation order
  std::vector<TControl*> tab_order_;
  // Each label that names a field, with that field: the label keeps clear of it.
  struct NamedField {
    HWND label;
    HWND field;
  };
  std::vector<NamedField> named_fields_;
  SIZE extent_{};       // right and bottom edge of the controls, unscrolled
  POINT scroll_{};      // scroll bar positions
  bool updating_scroll_bars_ = false;
  bool mouse_press_ = false;
  bool restoring_focus_ = false;  // set while the focus returns on reactivation
  HWND active_control_ = nullptr;  // the focus to restore on reactivation
  UniqueWindow handle_;
};

}  // namespace voltamp::forms
