#include "controls.h"

#include "concealment.h"
#include "errors.h"
#include "form.h"
#include "widgets.h"

#include <QClipboard>
#include <QDropEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>

namespace mutefield::forms {

static_assert(QLineEdit::Normal == static_cast<int>(emNormal) &&
                  QLineEdit::NoEcho == static_cast<int>(emNone) &&
                  QLineEdit::Password == static_cast<int>(emPassword),
              "TEchoMode numbers are handed to the line edit unchanged");

// The one place where the layer's vocabulary meets Qt's.
QLineEdit::EchoMode to_qt(TEchoMode mode) { return static_cast<QLineEdit::EchoMode>(mode); }

namespace {

constexpr int kAutoHeightPadding = 8;

// A colour with the whole role flag is looked up in the application's current palette. Any other
// is a number with red in the lowest byte, so 0x336699 becomes red 0x99, green 0x66 and blue 0x33.
QBrush resolve_brush(TColor color) {
  if ((color & kPaletteRoleFlag) == kPaletteRoleFlag) {
    const QPalette::ColorRole role =
        color == clBase ? QPalette::Base : QPalette::Window;  // clBackground
    return QGuiApplication::palette().brush(QPalette::Active, role);
  }
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace

// The brush goes into all three colour groups because Qt picks the group by the widget's state;
// set in one only, the colour could change when the window loses the focus.
void apply_color(QWidget& widget, QPalette::ColorRole widget_role, TColor color) {
  const QBrush brush = resolve_brush(color);
  QPalette palette = widget.palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setBrush(group, widget_role, brush);
  widget.setPalette(palette);
}

TControl::TControl(TForm& parent, const ControlLayout& layout)
    : parent_(parent), name_(layout.name), tab_order_(layout.tab_order) {}

TControl::~TControl() = default;

int TControl::Left() const { return qt_widget().x(); }
int TControl::Top() const { return qt_widget().y(); }
int TControl::Width() const { return qt_widget().width(); }
int TControl::Height() const { return qt_widget().height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  qt_widget().setGeometry(left, top, width, height);
  parent_.Realign();
}

EditWidget::EditWidget(TEdit& edit, QWidget& container)
    : QLineEdit(&container), edit_(edit), hidden_(*this) {}

QVariant EditWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  return concealed_query_answer(*this, query, QLineEdit::inputMethodQuery(query));
}

bool EditWidget::event(QEvent* event) {
  const bool handled = QLineEdit::event(event);
  // Input methods ask through this event. In Qt 6.4 QWidget::event answers
  // it through the virtual inputMethodQuery above, so this only matters if a
  // later Qt answers it elsewhere; the concealed answers win either way.
  if (event->type() == QEvent::InputMethodQuery)
    conceal_query_event(*this, *static_cast<QInputMethodQueryEvent*>(event));
  return handled;
}

void EditWidget::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) edit_.AdjustHeight();
}

void EditWidget::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  edit_.Parent().SetActiveControl(&edit_);
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
  if (!hidden_.active()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // The line edit would paste the clipboard's text itself.
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    // X11 keeps a second clipboard, the selection; Ctrl+Shift+Insert pastes it.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    hidden_.paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
    return;
  }
  QKeyEvent stand_in(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), HiddenText::stand_in(event->text()),
                     event->isAutoRepeat(), static_cast<quint16>(event->count()), event->device());
  stand_in.setTimestamp(event->timestamp());
  // Typing one character over three selected units at place 2 of a text of 5 leaves length 3 and
  // the caret at 3; end works out 3 - 5 + 3 = 1 unit inserted at 2 and replaces the same range in
  // the secret text. A key that shortens the text, such as Backspace, is taken for a removal.
  const HiddenText::Edit edit = hidden_.begin(event->text());
  QLineEdit::keyPressEvent(&stand_in);
  hidden_.end(edit);
  // The base judged the copy, so its verdict is carried back; otherwise a key the line edit
  // ignores would not go on to the parent widget.
  event->setAccepted(stand_in.isAccepted());
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event) {
  if (!hidden_.active()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent stand_in(HiddenText::stand_in(event->preeditString()), event->attributes());
  stand_in.setCommitString(HiddenText::stand_in(event->commitString()), event->replacementStart(),
                           event->replacementLength());
  const HiddenText::Edit edit = hidden_.begin(event->commitString());
  QLineEdit::inputMethodEvent(&stand_in);
  hidden_.end(edit);
  event->setAccepted(stand_in.isAccepted());
}

void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing the middle button pastes the selection, where there is one.
  if (hidden_.active() && event->button() == Qt::MiddleButton &&
      QGuiApplication::clipboard()->supportsSelection()) {
    if (!isReadOnly()) {
      // Without this the paste would replace the selection; now it inserts at the caret, and an
      // empty clipboard text changes nothing.
      deselect();
      hidden_.paste(QClipboard::Selection);
    }
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void EditWidget::dropEvent(QDropEvent* event) {
  const QString text = event->mimeData()->text();
  if (!hidden_.active() || text.isNull() || isReadOnly()) {
    QLineEdit::dropEvent(event);
    return;
  }
  // The event below only points to this data, so the data is declared first and outlives it.
  QMimeData stand_in_data;
  stand_in_data.setText(HiddenText::stand_in(text));
  QDropEvent stand_in(event->position(), event->possibleActions(), &stand_in_data, event->buttons(),
                      event->modifiers(), event->type());
  stand_in.setDropAction(event->dropAction());
  // The line edit inserts where the drop happens, not in the selection's place.
  const HiddenText::Edit edit = hidden_.begin(text, false);
  QLineEdit::dropEvent(&stand_in);
  hidden_.end(edit);
  event->setDropAction(stand_in.dropAction());
  event->setAccepted(stand_in.isAccepted());
}

TEdit::TEdit(TForm& parent, QWidget& container, const ControlLayout& layout)
    : TControl(parent, layout), widget_(std::make_unique<EditWidget>(*this, container)) {
  widget_->setObjectName(QString::fromUtf8(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
  widget_->setFocusPolicy(Qt::StrongFocus);
  // Must come before SetEchoMode: for emNone, apply_concealment paints the selection with the Base
  // brush the field has at that moment.
  apply_color(*widget_, QPalette::Base, clBase);
  widget_->setGeometry(layout.left, layout.top, layout.width, layout.height);
  AdjustHeight();
  SetEchoMode(layout.echo_mode);
  SetText(layout.text);
}

TEdit::~TEdit() = default;

TEchoMode TEdit::EchoMode() const { return static_cast<TEchoMode>(widget_->echoMode()); }

void TEdit::SetEchoMode(TEchoMode mode) {
  // The line edit changes first because follow_echo_mode compares its mode with whether a secret
  // text exists; apply_concealment runs once the text has moved.
  if (widget_->echoMode() != to_qt(mode)) widget_->setEchoMode(to_qt(mode));
  widget_->hidden_text().follow_echo_mode();
  apply_concealment(*widget_, mode);
}

std::string TEdit::Text() const { return widget_->hidden_text().text().toStdString(); }

void TEdit::SetText(std::string_view text_utf8) {
  widget_->hidden_text().set_text(QString::fromUtf8(text_utf8.data(), static_cast<qsizetype>(text_utf8.size())));
}

void TEdit::SetAutoSize(bool on) {
  auto_size_ = on;
  AdjustHeight();
}

// A line height of 17 gives a field height of 25. A height that already fits is left alone, which
// spares the form a realign.
void TEdit::AdjustHeight() {
  if (!auto_size_) return;
  const int height = QFontMetrics(widget_->font()).height() + kAutoHeightPadding;
  if (height != widget_->height()) SetBounds(Left(), Top(), Width(), height);
}

void TEdit::Loaded() { AdjustHeight(); }

QWidget& TEdit::qt_widget() const noexcept { return *widget_; }
QLineEdit& TEdit::line_edit() const noexcept { return *widget_; }

}  // namespace mutefield::forms
