#include "controls.h"

#include "errors.h"
#include "form.h"
#include "widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QPalette>

namespace forms {

static_assert(QLineEdit::Normal == static_cast<int>(emNormal) &&
                  QLineEdit::NoEcho == static_cast<int>(emNone) &&
                  QLineEdit::Password == static_cast<int>(emPassword),
              "TEchoMode numbers are handed to the line edit unchanged");

// The one place where the layer's vocabulary meets Qt's.
QLineEdit::EchoMode to_qt(TEchoMode mode) { return static_cast<QLineEdit::EchoMode>(mode); }

namespace {

constexpr int kAutoHeightPadding = 8;

bool hides_text(const QLineEdit& edit) { return edit.echoMode() == QLineEdit::NoEcho; }

// Input method queries whose answers carry the text, its length or a place in it.
constexpr Qt::InputMethodQuery kRevealingQueries[] = {
    Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
    Qt::ImTextAfterCursor, Qt::ImCursorPosition,   Qt::ImAnchorPosition,
    Qt::ImAbsolutePosition,
};

QVariant concealed_answer(Qt::InputMethodQuery query) {
  switch (query) {
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImAbsolutePosition:
      return 0;
    default:
      return QString();
  }
}

bool reveals_text(Qt::InputMethodQuery query) {
  for (Qt::InputMethodQuery q : kRevealingQueries)
    if (q == query) return true;
  return false;
}

// Qt's own accessible line edit keeps the value empty in the no-echo mode but
// still reports the length of the text and the caret's place in it through
// its text interface. This one has no text interface at all.
class NoEchoAccessible final : public QAccessibleWidget {
 public:
  explicit NoEchoAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.passwordEdit = true;
    return s;
  }
};

QAccessibleInterface* no_echo_accessible(const QString& /*class_name*/, QObject* object) {
  auto* edit = dynamic_cast<EditWidget*>(object);
  return edit != nullptr && hides_text(*edit) ? new NoEchoAccessible(edit) : nullptr;
}

QAccessible::UpdateHandler previous_update_handler = nullptr;

}  // namespace

// Qt's line edit announces every inserted and removed piece of text to the
// accessibility bridge, whatever its echo mode; for a hidden field those
// announcements are dropped here.
bool is_concealed_update(QAccessibleEvent* event) {
  auto* edit = dynamic_cast<EditWidget*>(event->object());
  if (edit == nullptr || !hides_text(*edit)) return false;
  switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextColumnChanged:
    case QAccessible::ValueChanged:
      return true;
    default:
      return false;
  }
}

void filter_accessibility_update(QAccessibleEvent* event) {
  if (is_concealed_update(event)) return;
  if (previous_update_handler != nullptr) {
    previous_update_handler(event);
    return;
  }
  // Qt passes an event to the platform's bridge only while no handler is
  // installed, so step aside for this one event.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&filter_accessibility_update);
}

namespace {

void install_accessibility_guards() {
  static const bool installed = [] {
    QAccessible::installFactory(&no_echo_accessible);
    previous_update_handler = QAccessible::installUpdateHandler(&filter_accessibility_update);
    return true;
  }();
  (void)installed;
}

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

EditWidget::EditWidget(TEdit& edit, QWidget& container) : QLineEdit(&container), edit_(edit) {}

QVariant EditWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (hides_text(*this) && reveals_text(query)) return concealed_answer(query);
  return QLineEdit::inputMethodQuery(query);
}

bool EditWidget::event(QEvent* event) {
  const bool handled = QLineEdit::event(event);
  // Input methods ask through this event. In Qt 6.4 QWidget::event answers
  // it through the virtual inputMethodQuery above, so this only matters if a
  // later Qt answers it elsewhere; the concealed answers win either way.
  if (event->type() == QEvent::InputMethodQuery && hides_text(*this)) {
    auto* query = static_cast<QInputMethodQueryEvent*>(event);
    for (Qt::InputMethodQuery q : kRevealingQueries)
      if (query->queries() & q) query->setValue(q, concealed_answer(q));
  }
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

TEdit::TEdit(TForm& parent, QWidget& container, const ControlLayout& layout)
    : TControl(parent, layout), widget_(std::make_unique<EditWidget>(*this, container)) {
  install_accessibility_guards();
  widget_->setObjectName(QString::fromUtf8(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
  widget_->setFocusPolicy(Qt::StrongFocus);
  apply_color(*widget_, QPalette::Base, clBase);
  widget_->setGeometry(layout.left, layout.top, layout.width, layout.height);
  AdjustHeight();
  SetEchoMode(layout.echo_mode);
  SetText(layout.text);
}

TEdit::~TEdit() = default;

TEchoMode TEdit::EchoMode() const { return static_cast<TEchoMode>(widget_->echoMode()); }

void TEdit::SetEchoMode(TEchoMode mode) {
  if (widget_->echoMode() != to_qt(mode)) widget_->setEchoMode(to_qt(mode));

  // Qt paints a small selection mark at the caret when a hidden text is
  // selected (after Ctrl+A, say), which tells that the field is not empty.
  // Painting the selection in the field's own colours makes it invisible.
  QPalette palette = widget_->palette();
  const QPalette& app = QGuiApplication::palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool hidden = mode == emNone;
    palette.setBrush(group, QPalette::Highlight,
                     hidden ? palette.brush(group, QPalette::Base) : app.brush(group, QPalette::Highlight));
    palette.setBrush(group, QPalette::HighlightedText,
                     hidden ? palette.brush(group, QPalette::Text)
                            : app.brush(group, QPalette::HighlightedText));
  }
  widget_->setPalette(palette);

  // The standard context menu enables Select All, Undo and Delete by what
  // the field holds, which tells whether a hidden text is empty.
  widget_->setContextMenuPolicy(mode == emNone ? Qt::NoContextMenu : Qt::DefaultContextMenu);

  // Qt keeps the interface it made for the former mode also while
  // QAccessible::isActive() is false, so it goes in any case; the next query
  // asks the factory again. form_test checks each change of mode.
  if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget_.get()))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

std::string TEdit::Text() const { return widget_->text().toStdString(); }

void TEdit::SetText(std::string_view text_utf8) {
  widget_->setText(QString::fromUtf8(text_utf8.data(), static_cast<qsizetype>(text_utf8.size())));
}

void TEdit::SetAutoSize(bool on) {
  auto_size_ = on;
  AdjustHeight();
}

void TEdit::AdjustHeight() {
  if (!auto_size_) return;
  const int height = QFontMetrics(widget_->font()).height() + kAutoHeightPadding;
  if (height != widget_->height()) SetBounds(Left(), Top(), Width(), height);
}

void TEdit::Loaded() { AdjustHeight(); }

QWidget& TEdit::qt_widget() const noexcept { return *widget_; }
QLineEdit& TEdit::line_edit() const noexcept { return *widget_; }

}  // namespace forms
