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
//    enabled by whether the field holds text.
// Copying, cutting and dragging out are refused by Qt itself in this mode.
// A change of echo mode applies all of this, or lifts it, at once.

#include "layout.h"

#include <QVariant>

class QAccessibleEvent;
class QInputMethodQueryEvent;
class QLineEdit;

namespace forms {

class EditWidget;

// Makes edit follow the rules above for mode: the selection colours, the
// context menu, and the accessible interface, which is dropped so the next
// query makes one for the new mode. Call after every change of echo mode.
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

}  // namespace forms
