#pragma once
// How a field in emNone keeps its text to itself. Internal to the layer.
//
// Qt's no-echo line edit paints no characters, but on its own it still gives
// the text away in other ways. For a hidden field, and only while it is
// hidden, the layer
//  - paints the selection in the field's own colours, so selecting (Ctrl+A,
//    Shift+Home, a drag) leaves no mark that would tell the field is not empty;
//  - answers input methods with no text, no selection and caret place 0;
//  - gives assistive tools an interface with no text, only the role and the
//    password state, and drops the field's announcements of inserted,
//    removed or changed text, caret and selection moves and value changes;
//  - shows no context menu, whose Select All, Undo and Delete would be
//    enabled by whether the field holds text;
//  - keeps the text itself out of Qt's hands, in memory that is wiped as
//    soon as the text leaves it (HiddenText below), so Undo has nothing to
//    bring back once the field is cleared.
// Copying, cutting and dragging out are refused by Qt itself in this mode.
// A change of echo mode applies all of this, or lifts it, at once. What the
// whole process does for the same end is in guard/process_guard.h.

#include "layout.h"
#include "guard/secret_text.h"

#include <QClipboard>
#include <QString>
#include <QVariant>

#include <memory>

class QAccessibleEvent;
class QInputMethodQueryEvent;
class QLineEdit;

namespace mutefield::forms {

// The text of a field while it is hidden.
//
// Qt's line edit keeps its text in ordinary heap memory, copies it to a
// larger block as it grows and keeps every typed character for undo, and
// wipes none of it. So while the field is hidden the line edit holds only a
// stand-in of the same length, and the text itself is in a SecretText. A unit
// of the stand-in tells of its unit of text only what Qt's no-echo line edit
// acts on: whether it is a formatting, a printable or another character
// (typed text goes in or not by its first character), its bidirectional
// strength (the first strong character puts the caret on the left or the
// right), and whether it is half of a surrogate pair (Backspace removes the
// pair). So the field edits, moves its caret and answers Undo as Qt's own
// would; Qt's memory may keep stand-ins, never the text.
//
// Every way text enters the line edit goes through here: typing and input
// method commits, pasting by key or middle button, dropping. The line edit
// gets the stand-in, the SecretText the text, and the edit Qt then makes
// (every one of its edits removes a run of units and inserts at that place,
// leaving the caret after the insertion) is made to the text too. A change
// it cannot follow is undone, so the two always agree.
class HiddenText {
 public:
  // Watches edit's changes; takes its text at once if edit is hidden.
  explicit HiddenText(QLineEdit& edit);
  HiddenText(const HiddenText&) = delete;
  HiddenText& operator=(const HiddenText&) = delete;
  ~HiddenText();

  bool active() const noexcept { return secret_ != nullptr; }
  // After a change of edit's echo mode: a field that became hidden hands its
  // text over, one that became visible gets it back; caret and selection stay.
  void follow_echo_mode();

  // The field's text, and setting it, in every mode (Qt's setText rules).
  QString text() const;
  void set_text(const QString& text);

  // One edit of a hidden field: begin before the line edit handles an event
  // that may insert the text inserted (with its stand-in), end after it.
  // replaces_selection: the insertion takes the selection's place (typing,
  // pasting) rather than the place the event names (dropping).
  struct Edit {
    QString inserted;
    bool replaces_selection = true;
    qsizetype length = 0, cursor = 0, selection_start = -1, selection_length = 0;
  };
  Edit begin(const QString& inserted = {}, bool replaces_selection = true);
  void end(const Edit& edit);

  // Qt's paste for a hidden field: the clipboard's text goes in through here.
  void paste(QClipboard::Mode mode);

  // The stand-in of text, unit for unit.
  static QString stand_in(QStringView text);

 private:
  void revert();

  QLineEdit& edit_;
  std::unique_ptr<guard::SecretText> secret_;
  int editing_ = 0;  // nonzero while the layer changes the line edit itself
  QMetaObject::Connection changes_;
};

// Makes edit follow the rules above for mode: the selection colours, the
// context menu, and the accessible interface, which is dropped so the next
// query makes one for the new mode. Call after every change of echo mode,
// after the field's HiddenText followed it.
// The first call also installs the process-wide accessibility guards.
void apply_concealment(QLineEdit& edit, TEchoMode mode);

// What edit may tell an input method for query: answer itself, or the
// concealed answer while edit hides its text.
QVariant concealed_query_answer(const QLineEdit& edit, Qt::InputMethodQuery query, QVariant answer);
// The same for every query answered in event.
void conceal_query_event(const QLineEdit& edit, QInputMethodQueryEvent& event);

// Whether an accessibility announcement would tell something of a hidden
// text, and the update handler that drops those and passes on the rest.
bool is_concealed_update(QAccessibleEvent* event);
void filter_accessibility_update(QAccessibleEvent* event);

}  // namespace mutefield::forms
