#pragma once
// The Qt widgets behind TForm and TEdit. Internal to the layer.

#include "concealment.h"
#include "layout.h"

#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>

namespace mutefield::forms {

class TForm;
class TEdit;

// A top-level scroll area whose close requests run the TForm close procedure
// and whose focus goes on to the form's active control.
class FormWidget final : public QScrollArea {
 public:
  explicit FormWidget(TForm& form);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TForm& form_;
};

// A line edit that, in the no-echo mode, keeps every trace of its text to
// itself (concealment.h).
class EditWidget final : public QLineEdit {
 public:
  EditWidget(TEdit& edit, QWidget& container);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  HiddenText& hidden_text() noexcept { return hidden_; }
  const HiddenText& hidden_text() const noexcept { return hidden_; }

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // The ways text comes in: while hidden, through hidden_.
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TEdit& edit_;
  HiddenText hidden_;
};

// TEchoMode as the line edit numbers it.
QLineEdit::EchoMode to_qt(TEchoMode mode);

// Gives widget a palette of its own whose widget_role holds color in every
// colour group; a role reference takes the application palette's brush.
void apply_color(QWidget& widget, QPalette::ColorRole widget_role, TColor color);

}  // namespace mutefield::forms
