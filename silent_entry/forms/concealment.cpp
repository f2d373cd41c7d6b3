#include "concealment.h"

#include "widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

namespace mutefield::forms {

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

// The stand-in of one unit that is not half of a pair. Qt's no-echo line
// edit inserts typed text if its first character is a formatting one, or,
// without Ctrl, a printable or private-use one (anything else: control
// characters, unassigned ones, a lone half of a pair, goes nowhere); and it
// lays the field out right to left if the first strong character outside
// isolates is right-to-left (QString::isRightToLeft).
char16_t unit_stand_in(char16_t unit) {
  const QChar c(unit);
  if (c.isHighSurrogate()) return 0xD800;
  if (c.isLowSurrogate()) return 0xDC00;
  const QChar::Direction direction = c.direction();
  switch (c.category()) {
    case QChar::Other_Format:
      switch (direction) {
        case QChar::DirL: return 0x200E;   // LEFT-TO-RIGHT MARK
        case QChar::DirR: return 0x200F;   // RIGHT-TO-LEFT MARK
        case QChar::DirAL: return 0x061C;  // ARABIC LETTER MARK
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
          return unit;  // the four isolate controls: each is its own class
        default:
          return 0x2060;  // WORD JOINER
      }
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
      return 0x0001;
    default:
      return direction == QChar::DirL                                ? u'x'
             : direction == QChar::DirR || direction == QChar::DirAL ? char16_t{0x05D0}  // HEBREW LETTER ALEF
                                                                     : u'*';
  }
}

// The stand-in of a character beyond the first 65536: any pair is typed in,
// so only the strength counts.
char32_t pair_stand_in(char32_t c) {
  switch (QChar::direction(c)) {
    case QChar::DirL: return 0x10000;   // LINEAR B SYLLABLE B008 A
    case QChar::DirR:
    case QChar::DirAL: return 0x10800;  // CYPRIOT SYLLABLE A
    default: return 0x1F600;            // GRINNING FACE
  }
}

std::u16string_view units_of(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

HiddenText::HiddenText(QLineEdit& edit) : edit_(edit) {
  // Every change the layer makes is bracketed by editing_; any other one
  // took a way in that does not pass here, and is undone.
  changes_ = QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this] {
    if (active() && editing_ == 0) QMetaObject::invokeMethod(&edit_, [this] { revert(); }, Qt::QueuedConnection);
  });
  follow_echo_mode();
}

HiddenText::~HiddenText() { QObject::disconnect(changes_); }

QString HiddenText::stand_in(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar unit = text[i];
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      const char32_t c = pair_stand_in(QChar::surrogateToUcs4(unit, text[i + 1]));
      out[i] = QChar(QChar::highSurrogate(c));
      out[++i] = QChar(QChar::lowSurrogate(c));
    } else {
      out[i] = QChar(unit_stand_in(unit.unicode()));
    }
  }
  return out;
}

void HiddenText::follow_echo_mode() {
  const bool hidden = edit_.echoMode() == QLineEdit::NoEcho;
  if (hidden == active()) return;
  const int cursor = edit_.cursorPosition();
  const int selection_start = edit_.selectionStart();
  const int selection_length = edit_.selectionLength();
  ++editing_;
  if (hidden) {
    const QString text = edit_.text();
    secret_ = std::make_unique<guard::SecretText>();
    secret_->assign(units_of(text));
    edit_.setText(stand_in(text));
  } else {
    const QString text = this->text();
    secret_.reset();
    edit_.setText(text);
  }
  if (selection_length > 0 && cursor == selection_start)
    edit_.setSelection(selection_start + selection_length, -selection_length);
  else if (selection_length > 0)
    edit_.setSelection(selection_start, selection_length);
  else
    edit_.setCursorPosition(cursor);
  --editing_;
}

QString HiddenText::text() const {
  if (!active()) return edit_.text();
  const std::u16string_view units = secret_->units();
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

void HiddenText::set_text(const QString& text) {
  ++editing_;
  if (active()) {
    edit_.setText(stand_in(text));
    // The line edit cuts a text longer than its maximum length.
    secret_->assign(units_of(QStringView(text).first(edit_.text().size())));
  } else {
    edit_.setText(text);
  }
  --editing_;
}

HiddenText::Edit HiddenText::begin(const QString& inserted, bool replaces_selection) {
  ++editing_;
  return {inserted,           replaces_selection,      edit_.text().size(), edit_.cursorPosition(),
          edit_.selectionStart(), edit_.selectionLength()};
}

void HiddenText::end(const Edit& edit) {
  --editing_;
  if (!active()) return;
  const qsizetype length = edit_.text().size();
  const qsizetype cursor = edit_.cursorPosition();
  // An insertion, in place of the selection or where the event put the caret.
  if (!edit.inserted.isEmpty()) {
    const qsizetype selected = edit.replaces_selection ? edit.selection_length : 0;
    const bool refused = selected > 0 && length == edit.length && edit_.hasSelectedText();
    const qsizetype removed = refused ? 0 : selected;
    const qsizetype count = refused ? 0 : length - edit.length + removed;
    const qsizetype at = cursor - count;
    const qsizetype expected_at = !edit.replaces_selection ? at : selected > 0 ? edit.selection_start : edit.cursor;
    if (count > 0 && count <= edit.inserted.size() && at == expected_at && at + removed <= edit.length) {
      secret_->replace(static_cast<std::size_t>(at), static_cast<std::size_t>(removed),
                       units_of(QStringView(edit.inserted).first(count)));
      return;
    }
  }
  // Otherwise a removal, which leaves the caret where the units were.
  const qsizetype removed = edit.length - length;
  if (removed == 0) return;
  if (removed > 0 && cursor + removed <= edit.length) {
    secret_->replace(static_cast<std::size_t>(cursor), static_cast<std::size_t>(removed), {});
    return;
  }
  revert();
}

void HiddenText::paste(QClipboard::Mode mode) {
  const QString text = QGuiApplication::clipboard()->text(mode);
  if (text.isEmpty() && !edit_.hasSelectedText()) return;
  const Edit edit = begin(text);
  edit_.insert(stand_in(text));
  end(edit);
}

void HiddenText::revert() {
  if (!active()) return;
  const QString expected = stand_in(text());
  if (edit_.text() == expected) return;
  const int cursor = edit_.cursorPosition();
  ++editing_;
  edit_.setText(expected);
  edit_.setCursorPosition(std::min(cursor, static_cast<int>(secret_->size())));
  --editing_;
}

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

}  // namespace mutefield::forms
