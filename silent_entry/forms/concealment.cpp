#include "concealment.h"

#include "widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPalette>

namespace forms {

namespace {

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

void install_accessibility_guards() {
  static const bool installed = [] {
    QAccessible::installFactory(&no_echo_accessible);
    previous_update_handler = QAccessible::installUpdateHandler(&filter_accessibility_update);
    return true;
  }();
  (void)installed;
}

// Qt paints a small selection mark at the caret when a hidden text is
// selected (after Ctrl+A, say). Painting the selection in the field's own
// colours makes it invisible; other modes get the application's colours back.
void paint_selection(QLineEdit& edit, TEchoMode mode) {
  QPalette palette = edit.palette();
  const QPalette& app = QGuiApplication::palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool hidden = mode == emNone;
    palette.setBrush(group, QPalette::Highlight,
                     hidden ? palette.brush(group, QPalette::Base) : app.brush(group, QPalette::Highlight));
    palette.setBrush(group, QPalette::HighlightedText,
                     hidden ? palette.brush(group, QPalette::Text)
                            : app.brush(group, QPalette::HighlightedText));
  }
  edit.setPalette(palette);
}

}  // namespace

void apply_concealment(QLineEdit& edit, TEchoMode mode) {
  install_accessibility_guards();
  paint_selection(edit, mode);
  edit.setContextMenuPolicy(mode == emNone ? Qt::NoContextMenu : Qt::DefaultContextMenu);
  // Qt keeps the interface it made for the former mode also while
  // QAccessible::isActive() is false, so it goes in any case; the next query
  // asks the factory again. form_test checks each change of mode.
  if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(&edit))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

QVariant concealed_query_answer(const QLineEdit& edit, Qt::InputMethodQuery query, QVariant answer) {
  return hides_text(edit) && reveals_text(query) ? concealed_answer(query) : answer;
}

void conceal_query_event(const QLineEdit& edit, QInputMethodQueryEvent& event) {
  if (!hides_text(edit)) return;
  for (Qt::InputMethodQuery q : kRevealingQueries)
    if (event.queries() & q) event.setValue(q, concealed_answer(q));
}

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

}  // namespace forms
