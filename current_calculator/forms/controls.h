#pragma once
// The controls a form is built of. Each is a standard system control (STATIC,
// EDIT, BUTTON), so clipboard, context menu, input methods and assistive tools
// work as users expect, and every text can be read back with GetWindowTextA.
// Texts are 8-bit in the thread's ANSI code page.

#include <windows.h>

#include <functional>
#include <string>

#include "forms/handles.h"

namespace voltamp::forms {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  TObject(TObject&&) = default;
  TObject& operator=(TObject&&) = default;
  virtual ~TObject() = default;
};

// An event handler; Sender is the control that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Position and size in pixels, relative to the parent's client area.
struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
};

class TControl : public TObject {
 public:
  TControl(std::string name, Bounds bounds, int tab_order = 0)
      : name_(std::move(name)), bounds_(bounds), tab_order_(tab_order) {}
  TControl(TControl&&) = default;
  TControl& operator=(TControl&&) = default;

  const std::string& Name() const noexcept { return name_; }
  // Null before the window is created and after its parent destroyed it.
  HWND Handle() const noexcept { return handle_.get(); }
  const Bounds& BoundsRect() const noexcept { return bounds_; }
  void SetBounds(Bounds bounds) noexcept { bounds_ = bounds; }
  // Whether Tab reaches it; only fields and buttons are tab stops.
  virtual bool TabStop() const noexcept { return false; }
  // Its place in the form's Tab sequence: lower first, the layout's order
  // among equals. Meaningful for tab stops only.
  int TabOrder() const noexcept { return tab_order_; }

  // Creates the system window as a child of `parent`, at the stored bounds
  // shifted by the parent's scroll offset, with `font`. Throws EOSError.
  void CreateHandle(HWND parent, HFONT font, int id, POINT scroll_offset);
  // The parent destroyed our window with itself: forget it, destroy nothing.
  void ForgetHandle() noexcept { (void)handle_.release(); }

 protected:
  virtual const char* system_class() const noexcept = 0;
  virtual DWORD style() const noexcept = 0;
  virtual DWORD ex_style() const noexcept { return 0; }
  virtual const std::string& initial_text() const noexcept = 0;
  // Settings that need the window; runs right after it is created.
  virtual void configure_handle() noexcept {}
  // Reads the window text whole, however long. Throws EOSError.
  std::string window_text() const;
  void set_window_text(const std::string& text);

 private:
  std::string name_;
  Bounds bounds_;
  int tab_order_;
  UniqueWindow handle_;
};

// A static text. AutoSize fits the label to its text when it is created;
// WordWrap breaks the text at spaces into lines as wide as the label, and
// without it one line is drawn and cut off at the right edge. FocusControl
// names the field the label describes (empty: none); the form places the
// label just before it, where screen readers take a field's name from.
class TLabel : public TControl {
 public:
  TLabel(std::string name, Bounds bounds, std::string caption, bool auto_size, bool word_wrap,
         std::string focus_control)
      : TControl(std::move(name), bounds), caption_(std::move(caption)),
        auto_size_(auto_size), word_wrap_(word_wrap), focus_control_(std::move(focus_control)) {}

  const std::string& Caption() const noexcept { return caption_; }
  // Shows the new text at once and tells screen readers of it
  // (EVENT_OBJECT_NAMECHANGE). Throws EOSError.
  void SetCaption(const std::string& caption);
  bool AutoSize() const noexcept { return auto_size_; }
  const std::string& FocusControl() const noexcept { return focus_control_; }
  // The size the text needs in `font`: one line, or lines of the label's
  // width with WordWrap. Throws EOSError.
  SIZE TextSize(HFONT font) const;

 protected:
  const char* system_class() const noexcept override { return "STATIC"; }
  DWORD style() const noexcept override;
  const std::string& initial_text() const noexcept override { return caption_; }

 private:
  std::string caption_;
  bool auto_size_;
  bool word_wrap_;
  std::string focus_control_;
};

// A single-line text field with a sunken border and no length limit.
class TEdit : public TControl {
 public:
  TEdit(std::string name, Bounds bounds, std::string text, int tab_order)
      : TControl(std::move(name), bounds, tab_order), text_(std::move(text)) {}

  // The field's whole text as the user left it. Throws EOSError.
  std::string Text() const { return window_text(); }
  void SetText(const std::string& text) { set_window_text(text); }
  bool TabStop() const noexcept override { return true; }
  // Selects the whole text, as entering the field from the keyboard does.
  void SelectAll() noexcept;
  // The height that follows the font: its line height plus eight times the
  // system's border height.
  static int AutoHeight(HFONT font);

 protected:
  const char* system_class() const noexcept override { return "EDIT"; }
  DWORD style() const noexcept override;
  DWORD ex_style() const noexcept override { return WS_EX_CLIENTEDGE; }
  const std::string& initial_text() const noexcept override { return text_; }
  void configure_handle() noexcept override;

 private:
  std::string text_;
};

// A push button; OnClick runs for a mouse click, for Space and, through the
// form, for Enter while it has the focus.
class TButton : public TControl {
 public:
  TButton(std::string name, Bounds bounds, std::string caption, int tab_order)
      : TControl(std::move(name), bounds, tab_order), caption_(std::move(caption)) {}

  const std::string& Caption() const noexcept { return caption_; }
  bool TabStop() const noexcept override { return true; }
  // Runs OnClick with this button as Sender; its errors pass to the caller.
  void Click();

  TNotifyEvent OnClick;

 protected:
  const char* system_class() const noexcept override { return "BUTTON"; }
  DWORD style() const noexcept override;
  const std::string& initial_text() const noexcept override { return caption_; }

 private:
  std::string caption_;
};

}  // namespace voltamp::forms
