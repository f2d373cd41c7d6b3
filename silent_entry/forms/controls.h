#pragma once
// The controls a window holds. Each control owns its Qt widget; the widget
// sits in its window's content as a Qt child, and the control deletes it
// before the window deletes the content.

#include "layout.h"

#include <memory>
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

namespace mutefield::forms {

class TForm;

class TControl {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl();

  const std::string& Name() const noexcept { return name_; }
  TForm& Parent() const noexcept { return parent_; }
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  // Places the control in its window's content; the window then recomputes
  // its scroll ranges.
  void SetBounds(int left, int top, int width, int height);

  int TabOrder() const noexcept { return tab_order_; }
  bool TabStop() const noexcept { return tab_stop_; }
  bool Visible() const noexcept { return visible_; }
  bool Enabled() const noexcept { return enabled_; }
  // True when the control, by its own settings, can take the focus: visible
  // and enabled (its window being the only container). Independent of
  // whether the window is shown yet.
  bool CanFocus() const noexcept { return visible_ && enabled_; }

  // Runs once the window's whole layout has been read.
  virtual void Loaded() {}

  virtual QWidget& qt_widget() const noexcept = 0;

 protected:
  TControl(TForm& parent, const ControlLayout& layout);

 private:
  TForm& parent_;
  std::string name_;
  int tab_order_;
  bool tab_stop_ = true;
  bool visible_ = true;
  bool enabled_ = true;
};

class EditWidget;

// A single-line text field. The text is kept and edited in every echo mode;
// in emNone nothing of it is shown, copied, dragged or exposed, and none of
// it stays in memory once it leaves the field.
class TEdit final : public TControl {
 public:
  // Builds the field in container, as layout says: bounds, then the echo
  // mode, then the text, so a hidden text is never shown. Only TForm creates
  // controls.
  TEdit(TForm& parent, QWidget& container, const ControlLayout& layout);
  ~TEdit() override;

  TEchoMode EchoMode() const;
  // Hands the mode to the Qt line edit only when it differs from the mode
  // the line edit has. Then, whether it differed or not, the field follows
  // the concealment rules of the mode (concealment.h): entering emNone moves
  // the text into the layer's own memory and leaves the line edit a
  // stand-in, leaving it puts the text back; either drops the line edit's
  // undo history. The selection's colours, whether a context menu shows and
  // the accessible interface (made anew) follow the mode too. The text, the
  // caret and the selection stay as they are.
  void SetEchoMode(TEchoMode mode);

  // The whole text in UTF-8, in every mode; the copy is the caller's, and
  // outside the layer's wiped memory. The program never reads it.
  std::string Text() const;
  void SetText(std::string_view text_utf8);

  bool AutoSize() const noexcept { return auto_size_; }
  void SetAutoSize(bool on);
  // With AutoSize on: the height becomes the font's line height plus 8.
  void AdjustHeight();

  void Loaded() override;
  QWidget& qt_widget() const noexcept override;
  QLineEdit& line_edit() const noexcept;

 private:
  std::unique_ptr<EditWidget> widget_;
  bool auto_size_ = true;
};

}  // namespace mutefield::forms
