// TForm1 on Qt's offscreen platform: layout and scaling, automatic height,
// echo mode, what the hidden field gives away, focus, scrolling, closing.

#include "app/main_form.h"
#include "app/program_layouts.h"
#include "app/version.h"
#include "forms/concealment.h"
#include "forms/widgets.h"
#include "own_process.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace forms = mutefield::forms;

namespace {

forms::TApplication* application = nullptr;
// Filled by record_announcement(), one entry for each event that reaches it. It is shared by the
// whole run, so a test clears it before it counts.
std::vector<QString> accessibility_announcements;

// Events other than an insertion are recorded as an empty string, so the list shows that they came
// through and in which order.
void record_announcement(QAccessibleEvent* event) {
  QString text;
  if (event->type() == QAccessible::TextInserted)
    text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
  accessibility_announcements.push_back(text);
}

// Sizes are in pixels, not points, so the metrics do not depend on the screen's resolution.
QFont pixel_font(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

// A font with the layout's own metrics: "0" 13 pixels high, 6 wide on average.
QFont stored_metrics_font() { return pixel_font(QStringLiteral("DejaVu Sans"), 11); }

// Changes the application's font for one scope. It has to be declared before the form, so that the
// form is laid out with the new font and is gone before the old one returns.
class AppFont {
 public:
  // saved_ is initialized before the body runs, so it holds the font from before the change.
  explicit AppFont(const QFont& font) : saved_(QApplication::font()) { QApplication::setFont(font); }
  ~AppFont() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

// A shown, active TForm1 that is not the application's main window.
std::unique_ptr<TForm1> shown_form() {
  auto form = std::make_unique<TForm1>(*application);
  form->Show();
  QWidget& window = form->qt_widget();
  window.activateWindow();
  // Null when the window did not become active. Callers check this first, because focus, key and
  // caret tests mean nothing in an inactive window.
  if (!QTest::qWaitForWindowActive(&window)) return nullptr;
  return form;
}

QImage picture(const TForm1& form) { return form.qt_widget().grab().toImage(); }

// Typing one character after another, as key presses with their text.
void type_units(QWidget& widget, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is one key.
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    // The character travels as the event's text with no key code of its own, so any script can be
    // typed without a matching keyboard layout.
    QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, text.mid(i, n), modifiers);
    // Together with the loop's own step this passes the whole pair: a pair at 1 has n = 2, so the
    // next character is read at 3.
    i += n - 1;
  }
}

// One event carries both the text being composed and the text to insert; either may be empty.
// sendEvent() delivers it at once, so the field has handled it on return.
void commit(QWidget& widget, const QString& preedit, const QString& text) {
  QInputMethodEvent event(preedit, {});
  event.setCommitString(text);
  QApplication::sendEvent(&widget, &event);
}

// Only the drop itself is sent, without the drag events that come before it in real use. The point
// (5, 5) lies inside the field.
void drop(QWidget& widget, const QString& text) {
  QMimeData data;
  data.setText(text);
  QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// What the user can tell of a field, and what it holds.
struct FieldState {
  QString text;
  int cursor, selection_start, selection_length;
  bool undo_available;
  QImage picture;
};

FieldState state_of(QLineEdit& edit, const QString& text) {
  // Three pixels are cut off on each side, so a field of 101 by 21 is compared over 95 by 15. The
  // fixed image format keeps a difference in storage from counting as a difference in the picture.
  return {text, edit.cursorPosition(), edit.selectionStart(), edit.selectionLength(), edit.isUndoAvailable(),
          // Inside the frame, which the layer paints in other colours.
          edit.grab(edit.rect().adjusted(3, 3, -3, -3)).toImage().convertToFormat(QImage::Format_RGB32)};
}

}  // namespace

// Each _data slot supplies the rows for the slot it is named after. The forms here are not created
// through CreateForm(), apart from the one that fails in missing_layout(), so the application has
// no main form while these tests run.
class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void layout_data();
  void layout();
  void window_colours();
  void automatic_height();
  void echo_mode_data();
  void echo_mode();
  void typing_changes_text_not_picture_data();
  void typing_changes_text_not_picture();
  void hidden_text_not_given_away();
  void edits_as_qt_no_echo_field_data();
  void edits_as_qt_no_echo_field();
  void undo_never_brings_back_a_cleared_text_data();
  void undo_never_brings_back_a_cleared_text();
  void text_survives_changes_of_echo_mode();
  void accessible_interface_follows_echo_mode_data();
  void accessible_interface_follows_echo_mode();
  void context_menu_only_for_visible_text_data();
  void context_menu_only_for_visible_text();
  void accessibility_announcements_dropped_data();
  void accessibility_announcements_dropped();
  void focus_at_start_and_after_tab();
  void scroll_bars_data();
  void scroll_bars();
  void scrolling_moves_the_field();
  void application_version();
  void missing_layout();
  void close_of_other_window_hides_it();
};

// Ends the application, so main runs it after FormTest.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void close_of_main_window_terminates();
};

void FormTest::layout_data() {
  QTest::addColumn<QFont>("font");
  QTest::addColumn<int>("text_height");
  QTest::addColumn<int>("text_width");
  QTest::addColumn<QRect>("edit1");

  // Height is always line height + 8, whatever the scaled height.
  QTest::newRow("stored metrics 13/6") << stored_metrics_font() << 13 << 6 << QRect(208, 144, 101, 21);
  // Left is 208 * 7 / 6 = 242.6, cut to 242, and top is 144 * 15 / 13 = 166.1, cut to 166. The
  // height is 15 + 8 = 23.
  QTest::newRow("15/7 scales") << pixel_font("DejaVu Sans", 13) << 15 << 7 << QRect(242, 166, 118, 23);
  // The average width is still 6, so left and width stay; only the top moves, 144 * 14 / 13 = 155.
  QTest::newRow("14/6 moves down only") << pixel_font("DejaVu Sans", 12) << 14 << 6 << QRect(208, 155, 101, 22);
  QTest::newRow("14/7") << pixel_font("DejaVu Sans Mono", 12) << 14 << 7 << QRect(242, 155, 118, 22);
  // Left is 208 * 8 / 6 = 277.3, cut to 277, and top is 144 * 19 / 13 = 210.4, cut to 210. The
  // width of 135 is what the scaled right edge leaves, 309 * 8 / 6 = 412 less 277; cutting the
  // scaled width alone would give 134.
  QTest::newRow("19/8 truncates") << pixel_font("DejaVu Sans", 16) << 19 << 8 << QRect(277, 210, 135, 27);
}

void FormTest::layout() {
  QFETCH(QFont, font);
  QFETCH(int, text_height);
  QFETCH(int, text_width);
  QFETCH(QRect, edit1);
  const AppFont app_font(font);
  // The premise of the row: the font really has these metrics here.
  QCOMPARE(QFontMetrics(font).height(), text_height);
  // The average width is a fraction, and rounding it gives the whole number the rows are written
  // for.
  QCOMPARE(static_cast<int>(std::lround(QFontMetricsF(font).averageCharWidth())), text_width);

  // Built only after the font is set and its metrics are confirmed, so a substituted font fails
  // above and not as a wrong layout.
  TForm1 form(*application);
  QCOMPARE(form.Name(), std::string("Form1"));
  QCOMPARE(form.Caption(), std::string("Form1"));
  QCOMPARE(form.qt_widget().windowTitle(), QStringLiteral("Form1"));
  QCOMPARE(QPoint(form.Left(), form.Top()), QPoint(192, 114));
  // The window is never scaled.
  QCOMPARE(QSize(form.ClientWidth(), form.ClientHeight()), QSize(696, 480));
  QVERIFY(form.qt_widget().isHidden());

  const QRect actual(form.Edit1.Left(), form.Edit1.Top(), form.Edit1.Width(), form.Edit1.Height());
  QCOMPARE(actual, edit1);
  QCOMPARE(form.Edit1.line_edit().geometry(), edit1);
  // The ranges reach to the field's far edges: 208 + 101 = 309 at the stored metrics.
  // QRect::right() would be one less, so the sum is written out.
  QCOMPARE(form.HorzRange(), edit1.x() + edit1.width());
  QCOMPARE(form.VertRange(), edit1.y() + edit1.height());
  QCOMPARE(form.PixelsPerInch(), qRound(form.qt_widget().screen()->logicalDotsPerInchY()));

  // No frame of the scroll area's own: the whole inside is the view.
  form.Show();
  // Retried, because the window's real size arrives only after Show() has returned.
  QTRY_COMPARE(form.qt_widget().viewport()->size(), QSize(696, 480));
}

void FormTest::window_colours() {
  TForm1 form(*application);
  const QPalette& app = QApplication::palette();
  // All three groups are compared with the application's active colours: the form must look the
  // same when it is inactive or disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    QCOMPARE(form.qt_widget().palette().brush(group, QPalette::Window), app.brush(QPalette::Active, QPalette::Window));
    QCOMPARE(form.Edit1.line_edit().palette().brush(group, QPalette::Base), app.brush(QPalette::Active, QPalette::Base));
  }
  // The inside is painted in it, beyond the content too.
  form.Show();
  const QImage image = picture(form);
  const QColor window_colour = app.color(QPalette::Active, QPalette::Window);
  QCOMPARE(image.pixelColor(5, 5), window_colour);
  QCOMPARE(image.pixelColor(690, 470), window_colour);
  // This point is 50 pixels into the field at half its height, where a visible text would be
  // drawn. It has the plain base colour because nothing of the text is painted.
  QCOMPARE(image.pixelColor(form.Edit1.Left() + 50, form.Edit1.Top() + form.Edit1.Height() / 2),
           app.color(QPalette::Active, QPalette::Base));
}

void FormTest::automatic_height() {
  TForm1 form(*application);
  const QFont big = pixel_font("DejaVu Sans", 20);
  // The font is set on the Qt widget directly, not through the control, and the control's height
  // and the form's range must follow all the same.
  form.Edit1.line_edit().setFont(big);
  QCOMPARE(form.Edit1.Height(), QFontMetrics(big).height() + 8);
  QCOMPARE(form.VertRange(), form.Edit1.Top() + form.Edit1.Height());

  // Automatic height has to be off before the bounds are set, or the 40 would not be the control's
  // own to keep.
  form.Edit1.SetAutoSize(false);
  form.Edit1.SetBounds(form.Edit1.Left(), form.Edit1.Top(), 101, 40);
  // At 9 pixels the automatic rule would give a much lower field, so 40 shows that the rule no
  // longer applies.
  form.Edit1.line_edit().setFont(pixel_font("DejaVu Sans", 9));
  QCOMPARE(form.Edit1.Height(), 40);
}

void FormTest::echo_mode_data() {
  QTest::addColumn<forms::TEchoMode>("mode");
  QTest::addColumn<QLineEdit::EchoMode>("qt_mode");
  QTest::newRow("emNormal") << forms::emNormal << QLineEdit::Normal;
  QTest::newRow("emNone") << forms::emNone << QLineEdit::NoEcho;
  QTest::newRow("emPassword") << forms::emPassword << QLineEdit::Password;
}

void FormTest::echo_mode() {
  QFETCH(forms::TEchoMode, mode);
  QFETCH(QLineEdit::EchoMode, qt_mode);
  TForm1 form(*application);
  // A new form starts hidden, with the text "Edit1"; other tests build on both.
  QCOMPARE(form.Edit1.EchoMode(), forms::emNone);
  QCOMPARE(form.Edit1.line_edit().echoMode(), QLineEdit::NoEcho);
  QCOMPARE(form.Edit1.Text(), std::string("Edit1"));

  form.Edit1.SetEchoMode(mode);
  QCOMPARE(form.Edit1.line_edit().echoMode(), qt_mode);
  QCOMPARE(form.Edit1.EchoMode(), mode);
  // The text is kept whatever the mode.
  QCOMPARE(form.Edit1.Text(), std::string("Edit1"));
  // Only the hidden mode paints its selection invisibly.
  const QPalette& palette = form.Edit1.line_edit().palette();
  QCOMPARE(palette.brush(QPalette::Active, QPalette::Highlight) == palette.brush(QPalette::Active, QPalette::Base),
           mode == forms::emNone);
}

using Action = std::function<void(QLineEdit&)>;
// Lets a std::function be stored in a test-data column, so that each row can bring its own
// actions.
Q_DECLARE_METATYPE(Action)

void FormTest::typing_changes_text_not_picture_data() {
  QTest::addColumn<Action>("action");
  QTest::addColumn<QString>("text");

  QTest::newRow("letters") << Action([](QLineEdit& e) { QTest::keyClicks(&e, "s3cret word"); })
                           << "Edit1s3cret word";
  QTest::newRow("backspace") << Action([](QLineEdit& e) {
    QTest::keyClicks(&e, "ab");
    QTest::keyClick(&e, Qt::Key_Backspace);
  }) << "Edit1a";
  QTest::newRow("non-ASCII") << Action([](QLineEdit& e) {
    for (QChar c : QStringLiteral("жёлтый €"))
      QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_unknown, QString(c), Qt::NoModifier);
  })
                             << QStringLiteral("Edit1жёлтый €");
  // Qt 6.4 paints a small selection mark here unless the layer hides it.
  QTest::newRow("Ctrl+A") << Action([](QLineEdit& e) { QTest::keySequence(&e, QKeySequence::SelectAll); })
                          << "Edit1";
  QTest::newRow("Ctrl+A then type") << Action([](QLineEdit& e) {
    QTest::keySequence(&e, QKeySequence::SelectAll);
    QTest::keyClicks(&e, "x");
  }) << "x";
  QTest::newRow("Shift+Home") << Action([](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier); })
                              << "Edit1";
  QTest::newRow("Shift+Left") << Action([](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Left, Qt::ShiftModifier); })
                              << "Edit1";
  QTest::newRow("double click") << Action([](QLineEdit& e) { QTest::mouseDClick(&e, Qt::LeftButton); })
                                << "Edit1";
  // Pressed at 60 and released at 2, the drag runs over the place where the text would stand and
  // would show a selection made backwards.
  QTest::newRow("mouse drag") << Action([](QLineEdit& e) {
    QTest::mousePress(&e, Qt::LeftButton, {}, QPoint(60, 5));
    QTest::mouseMove(&e, QPoint(2, 5));
    QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(2, 5));
  }) << "Edit1";
  // The composed text is not part of the field's text yet, so Text() stays "Edit1", and the
  // picture must not show the composition either.
  QTest::newRow("input method preedit") << Action([](QLineEdit& e) {
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(&e, &preedit);
  }) << "Edit1";
  // The commit replaces the composition, so "ni" is gone and only the committed character is
  // added.
  QTest::newRow("input method commit") << Action([](QLineEdit& e) {
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(&e, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(&e, &commit);
  }) << QStringLiteral("Edit1你");
  // Even an empty field has to look the same as one that holds a text.
  QTest::newRow("delete all") << Action([](QLineEdit& e) {
    QTest::keySequence(&e, QKeySequence::SelectAll);
    QTest::keyClick(&e, Qt::Key_Delete);
  }) << "";
}

void FormTest::typing_changes_text_not_picture() {
  QFETCH(Action, action);
  QFETCH(QString, text);
  const auto form = shown_form();
  QVERIFY(form);
  QLineEdit& edit = form->Edit1.line_edit();
  QVERIFY(edit.hasFocus());
  // Taken with the focus already in the field, so the caret is in both pictures and only a trace
  // of the text could make them differ.
  const QImage before = picture(*form);

  action(edit);

  QCOMPARE(QString::fromStdString(form->Edit1.Text()), text);
  QCOMPARE(picture(*form), before);
}

void FormTest::hidden_text_not_given_away() {
  const auto form = shown_form();
  QVERIFY(form);
  QLineEdit& edit = form->Edit1.line_edit();
  QTest::keyClicks(&edit, "s3cret");

  QVERIFY(!edit.dragEnabled());

  QClipboard* clipboard = QApplication::clipboard();
  // A known text, so that anything Copy or Cut puts on the clipboard shows up as a change.
  clipboard->setText(QStringLiteral("unchanged"));
  QTest::keySequence(&edit, QKeySequence::SelectAll);
  QTest::keySequence(&edit, QKeySequence::Copy);
  QTest::keySequence(&edit, QKeySequence::Cut);
  QCOMPARE(clipboard->text(), QStringLiteral("unchanged"));

  // Input methods learn nothing of the text, its length or the caret's place.
  QTest::keyClick(&edit, Qt::Key_End);
  // The event and the direct inputMethodQuery() calls below are two ways to the same answers, so
  // both are checked. toString() and toInt() turn a missing answer into an empty text or 0, so a
  // query left unanswered passes too.
  QInputMethodQueryEvent query(Qt::ImQueryAll);
  QApplication::sendEvent(&edit, &query);
  for (Qt::InputMethodQuery q : {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
                                 Qt::ImTextAfterCursor}) {
    QCOMPARE(query.value(q).toString(), QString());
    QCOMPARE(edit.inputMethodQuery(q).toString(), QString());
  }
  for (Qt::InputMethodQuery q : {Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImAbsolutePosition}) {
    QCOMPARE(query.value(q).toInt(), 0);
    QCOMPARE(edit.inputMethodQuery(q).toInt(), 0);
  }
  QVERIFY(edit.inputMethodHints() & Qt::ImhHiddenText);
  QVERIFY(edit.inputMethodHints() & Qt::ImhSensitiveData);

  // Nor do assistive tools.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&edit);
  QVERIFY(accessible != nullptr);
  // Tools are still told that this is a password field. The text, editing and value interfaces are
  // missing altogether, which also withholds the length and the caret that an empty value alone
  // would leave open.
  QCOMPARE(accessible->role(), QAccessible::EditableText);
  QVERIFY(accessible->state().passwordEdit);
  QCOMPARE(accessible->text(QAccessible::Value), QString());
  QVERIFY(accessible->textInterface() == nullptr);
  QVERIFY(accessible->editableTextInterface() == nullptr);
  QVERIFY(accessible->valueInterface() == nullptr);
}

// The hidden field hands Qt a stand-in instead of its text; whatever is
// done to it, it must end up exactly as Qt's own no-echo line edit would:
// the same text, caret, selection, undo state and picture (the caret is
// drawn on the right once the text starts with a right-to-left letter).
void FormTest::edits_as_qt_no_echo_field_data() {
  QTest::addColumn<Action>("action");
  // The text is captured by value, because the action runs after this function has returned.
  const auto keys = [](const QString& text) { return Action([text](QLineEdit& e) { type_units(e, text); }); };
  // The field starts with "Edit1", whose E would decide the direction.
  const auto anew = [](const QString& text) {
    return Action([text](QLineEdit& e) {
      QTest::keySequence(&e, QKeySequence::SelectAll);
      QTest::keyClick(&e, Qt::Key_Delete);
      type_units(e, text);
    });
  };
  QTest::newRow("letters and digits") << keys("s3cret word");
  QTest::newRow("Hebrew first: caret on the right") << anew(QStringLiteral("שלום ab"));
  // Digits have no strong direction, so the first Arabic letter decides it.
  QTest::newRow("digits, then Arabic") << anew(QStringLiteral("12 سلام"));
  QTest::newRow("right-to-left mark, then Latin") << anew(QStringLiteral("\u200Fab"));
  QTest::newRow("left-to-right mark, then Hebrew") << anew(QStringLiteral("\u200Eשלום"));
  // The first strong letter is looked for outside the isolate, so the Latin "a" decides and not
  // the Hebrew before it.
  QTest::newRow("isolated Hebrew, then Latin") << anew(QStringLiteral("\u2067שלום\u2069ab"));
  // U+10800 is a right-to-left character that takes two UTF-16 units. Its direction shows only
  // when the pair is read as one character.
  QTest::newRow("Hebrew beyond the first 65536") << anew(QStringLiteral("\U00010800ab"));
  QTest::newRow("Backspace removes a whole pair") << Action([](QLineEdit& e) {
    // Removing a single unit would leave half a pair behind. What remains is "Edit1a" and one
    // emoji, 8 units in all.
    type_units(e, QStringLiteral("a\U0001F600\U0001F600"));
    QTest::keyClick(&e, Qt::Key_Backspace);
  });
  QTest::newRow("Backspace removes one combining mark") << Action([](QLineEdit& e) {
    type_units(e, QStringLiteral("e\u0301"));
    QTest::keyClick(&e, Qt::Key_Backspace);
  });
  QTest::newRow("with Ctrl nothing goes in") << Action([](QLineEdit& e) { type_units(e, "q", Qt::ControlModifier); });
  QTest::newRow("with Ctrl a joiner goes in")
      << Action([](QLineEdit& e) { type_units(e, QStringLiteral("\u200D"), Qt::ControlModifier); });
  QTest::newRow("control characters do not go in") << keys(QStringLiteral("\u0001\u001B"));
  QTest::newRow("Home, then type") << Action([](QLineEdit& e) {
    QTest::keyClick(&e, Qt::Key_Home);
    type_units(e, "ab");
  });
  QTest::newRow("Shift+Home, then type over it") << Action([](QLineEdit& e) {
    type_units(e, "abc");
    QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier);
    type_units(e, "z");
  });
  QTest::newRow("Ctrl+A, Delete") << Action([](QLineEdit& e) {
    type_units(e, "abc");
    QTest::keySequence(&e, QKeySequence::SelectAll);
    QTest::keyClick(&e, Qt::Key_Delete);
  });
  QTest::newRow("Ctrl+A, Ctrl+X") << Action([](QLineEdit& e) {
    QTest::keySequence(&e, QKeySequence::SelectAll);
    QTest::keySequence(&e, QKeySequence::Cut);
  });
  QTest::newRow("Backspace one by one") << Action([](QLineEdit& e) {
    type_units(e, "abc");
    // "Edit1abc" has eight characters, so the ninth Backspace meets an empty field.
    for (int i = 0; i < 9; ++i) QTest::keyClick(&e, Qt::Key_Backspace);
  });
  QTest::newRow("Ctrl+Z after typing") << Action([](QLineEdit& e) {
    type_units(e, "abc");
    QTest::keySequence(&e, QKeySequence::Undo);
  });
  QTest::newRow("Ctrl+Shift+Z after Ctrl+Z") << Action([](QLineEdit& e) {
    type_units(e, "abc");
    QTest::keySequence(&e, QKeySequence::Undo);
    QTest::keySequence(&e, QKeySequence::Redo);
  });
  QTest::newRow("paste") << Action([](QLineEdit& e) {
    // A line edit holds a single line, so this row also covers what becomes of the line break.
    QApplication::clipboard()->setText(QStringLiteral("pasted\ntwo lines"));
    QTest::keySequence(&e, QKeySequence::Paste);
  });
  QTest::newRow("paste over a selection") << Action([](QLineEdit& e) {
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keySequence(&e, QKeySequence::Paste);
  });
  QTest::newRow("paste nothing over a selection") << Action([](QLineEdit& e) {
    // The clipboard is shared by all rows and still holds what an earlier paste row put there.
    QApplication::clipboard()->clear();
    QTest::keySequence(&e, QKeySequence::SelectAll);
    QTest::keySequence(&e, QKeySequence::Paste);
  });
  QTest::newRow("middle button") << Action([](QLineEdit& e) { QTest::mouseClick(&e, Qt::MiddleButton, {}, {5, 5}); });
  QTest::newRow("input method commit") << Action([](QLineEdit& e) { commit(e, {}, QStringLiteral("你好")); });
  QTest::newRow("input method preedit, then commit") << Action([](QLineEdit& e) {
    commit(e, QStringLiteral("ni"), {});
    commit(e, {}, QStringLiteral("你"));
  });
  QTest::newRow("drop") << Action([](QLineEdit& e) { drop(e, QStringLiteral("dropped")); });
  QTest::newRow("beyond the maximum length") << Action([](QLineEdit& e) {
    // With "Edit1" this makes 32765 characters, two below QLineEdit's default limit of 32767, so
    // only "01" of the next ten still fit.
    type_units(e, QString(32760, u'a'));
    type_units(e, QStringLiteral("0123456789"));
  });
}

void FormTest::edits_as_qt_no_echo_field() {
  QFETCH(Action, action);
  const auto form = shown_form();
  QVERIFY(form);
  QLineEdit& field = form->Edit1.line_edit();
  // The reference is a plain line edit in a window of its own, with the same mode, text and size,
  // so that even the pictures can be compared pixel by pixel.
  QLineEdit qt_field;
  qt_field.setEchoMode(QLineEdit::NoEcho);
  qt_field.setText(QStringLiteral("Edit1"));
  qt_field.resize(field.size());
  qt_field.show();
  qt_field.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&qt_field));
  qt_field.setFocus();
  // The reference goes first, and its state is taken while its window is active, because the caret
  // is drawn only in a field that has the focus. Then the form's window is activated and goes
  // through the same action.
  action(qt_field);
  const FieldState expected = state_of(qt_field, qt_field.text());
  form->qt_widget().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form->qt_widget()));
  action(field);
  const FieldState actual = state_of(field, QString::fromStdString(form->Edit1.Text()));

  QCOMPARE(actual.text, expected.text);
  QCOMPARE(actual.cursor, expected.cursor);
  QCOMPARE(actual.selection_start, expected.selection_start);
  QCOMPARE(actual.selection_length, expected.selection_length);
  QCOMPARE(actual.undo_available, expected.undo_available);
  QCOMPARE(actual.picture, expected.picture);
  // Qt holds no more than the stand-in, unit for unit, and not the text.
  QCOMPARE(field.text().size(), expected.text.size());
  if (!expected.text.isEmpty()) QVERIFY(field.text() != expected.text);
}

void FormTest::undo_never_brings_back_a_cleared_text_data() {
  QTest::addColumn<Action>("clear");
  QTest::newRow("Ctrl+A, Backspace") << Action([](QLineEdit& e) {
    QTest::keySequence(&e, QKeySequence::SelectAll);
    QTest::keyClick(&e, Qt::Key_Backspace);
  });
  QTest::newRow("Backspace one by one") << Action([](QLineEdit& e) {
    // The field holds "Edit1" and "s3cret", which makes eleven characters.
    for (int i = 0; i < 11; ++i) QTest::keyClick(&e, Qt::Key_Backspace);
  });
  // In this row a single undo has to empty the field, "Edit1" included.
  QTest::newRow("Ctrl+Z") << Action([](QLineEdit& e) { QTest::keySequence(&e, QKeySequence::Undo); });
}

void FormTest::undo_never_brings_back_a_cleared_text() {
  QFETCH(Action, clear);
  const auto form = shown_form();
  QVERIFY(form);
  QLineEdit& field = form->Edit1.line_edit();
  QTest::keyClicks(&field, "s3cret");
  clear(field);
  // Confirms the starting point of each row, without which the check after the undo keys would
  // prove nothing.
  QCOMPARE(form->Edit1.Text(), std::string());
  // Every binding of Undo and Redo on this platform, and Alt+Backspace.
  for (QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo})
    for (const QKeySequence& binding : QKeySequence::keyBindings(key)) QTest::keySequence(&field, binding);
  QTest::keyClick(&field, Qt::Key_Backspace, Qt::AltModifier);
  QCOMPARE(form->Edit1.Text(), std::string());
  // The history has to be empty too, so that an undo or redo called from code finds nothing
  // either.
  QVERIFY(!field.isUndoAvailable());
  QVERIFY(!field.isRedoAvailable());
}

// Hiding a visible text and showing it again keep it, with caret and selection.
void FormTest::text_survives_changes_of_echo_mode() {
  TForm1 form(*application);
  QLineEdit& field = form.Edit1.line_edit();
  form.Edit1.SetText("s3cret");
  // A negative length selects backwards from 4 to 1, which leaves the caret at 1. Selected
  // forwards, the same characters would leave it at 4, so the checks below also catch a selection
  // that was turned round.
  field.setSelection(4, -3);
  form.Edit1.SetEchoMode(forms::emNormal);
  QCOMPARE(field.text(), QStringLiteral("s3cret"));
  QCOMPARE(form.Edit1.Text(), std::string("s3cret"));
  QCOMPARE(field.selectionStart(), 1);
  QCOMPARE(field.cursorPosition(), 1);
  // Also drops the selection, so the next change of mode is made with a caret alone.
  field.setCursorPosition(2);
  form.Edit1.SetEchoMode(forms::emNone);
  QCOMPARE(form.Edit1.Text(), std::string("s3cret"));
  QVERIFY(field.text() != QStringLiteral("s3cret"));
  QCOMPARE(field.cursorPosition(), 2);
  form.Edit1.SetEchoMode(forms::emPassword);
  QCOMPARE(field.text(), QStringLiteral("s3cret"));
}

void FormTest::accessible_interface_follows_echo_mode_data() {
  QTest::addColumn<forms::TEchoMode>("from");
  QTest::addColumn<forms::TEchoMode>("to");
  QTest::newRow("emNone to emNormal") << forms::emNone << forms::emNormal;
  QTest::newRow("emNormal to emNone") << forms::emNormal << forms::emNone;
  QTest::newRow("emPassword to emNone") << forms::emPassword << forms::emNone;
  QTest::newRow("emNone to emPassword") << forms::emNone << forms::emPassword;
}

// A mode change at run time replaces the interface Qt cached for the field,
// also while no assistive tool is active: none made for a visible text may
// outlive the change to emNone.
void FormTest::accessible_interface_follows_echo_mode() {
  QFETCH(forms::TEchoMode, from);
  QFETCH(forms::TEchoMode, to);
  TForm1 form(*application);
  QLineEdit& edit = form.Edit1.line_edit();
  form.Edit1.SetEchoMode(from);
  // The query makes Qt create and cache an interface for the first mode, which is the one that
  // could be left over after the change.
  QAccessibleInterface* before = QAccessible::queryAccessibleInterface(&edit);
  QVERIFY(before != nullptr);
  QCOMPARE(before->textInterface() != nullptr, from != forms::emNone);

  form.Edit1.SetEchoMode(to);
  // Asked for anew: the change of mode replaces the cached interface, so before must not be used
  // any more.
  QAccessibleInterface* after = QAccessible::queryAccessibleInterface(&edit);
  QVERIFY(after != nullptr);
  QCOMPARE(after->textInterface() != nullptr, to != forms::emNone);
  // emPassword counts as a password field as well, yet keeps its text interface. The two checks
  // therefore split the modes at different places.
  QCOMPARE(after->state().passwordEdit, to != forms::emNormal);
}

void FormTest::context_menu_only_for_visible_text_data() {
  QTest::addColumn<forms::TEchoMode>("mode");
  QTest::addColumn<bool>("menu");
  QTest::newRow("emNone") << forms::emNone << false;
  QTest::newRow("emNormal") << forms::emNormal << true;
  QTest::newRow("emPassword") << forms::emPassword << true;
}

// The standard menu enables Select All, Undo and Delete by what the field
// holds, which would tell whether a hidden text is empty.
void FormTest::context_menu_only_for_visible_text() {
  QFETCH(forms::TEchoMode, mode);
  QFETCH(bool, menu);
  TForm1 form(*application);
  form.Edit1.SetEchoMode(mode);
  QLineEdit& edit = form.Edit1.line_edit();
  bool shown = false;
  // A menu runs its own loop; close it as soon as it is up.
  QTimer::singleShot(0, [&shown] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = true;
      popup->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(&edit, &event);
  // Runs the timer if no loop of a menu has done so. Without a menu it finds no popup, and shown
  // stays false.
  QCoreApplication::processEvents();
  QCOMPARE(shown, menu);
}

void FormTest::accessibility_announcements_dropped_data() {
  QTest::addColumn<forms::TEchoMode>("mode");
  QTest::addColumn<bool>("announced");
  QTest::newRow("emNone") << forms::emNone << false;
  QTest::newRow("emNormal") << forms::emNormal << true;
}

void FormTest::accessibility_announcements_dropped() {
  QFETCH(forms::TEchoMode, mode);
  QFETCH(bool, announced);
  TForm1 form(*application);
  form.Edit1.SetEchoMode(mode);
  // Earlier tests may have left announcements in the shared list.
  accessibility_announcements.clear();
  // What Qt's line edit announces for each typed piece of text; Qt hands it to
  // the installed handler only while a screen reader is active, so it goes
  // there directly here.
  QAccessibleTextInsertEvent inserted(&form.Edit1.line_edit(), 5, QStringLiteral("s"));
  forms::filter_accessibility_update(&inserted);
  // A focus change says nothing about the text, so it has to pass in both modes.
  QAccessibleEvent focus(&form.Edit1.line_edit(), QAccessible::Focus);
  forms::filter_accessibility_update(&focus);

  // emNormal expects "s" and then an empty entry for the focus event; emNone expects the empty
  // entry alone.
  std::vector<QString> expected;
  if (announced) expected.push_back(QStringLiteral("s"));
  expected.push_back(QString());
  QCOMPARE(accessibility_announcements, expected);
}

void FormTest::focus_at_start_and_after_tab() {
  const auto form = shown_form();
  QVERIFY(form);
  QWidget* const edit = &form->Edit1.line_edit();
  QCOMPARE(QApplication::focusWidget(), edit);
  QCOMPARE(form->ActiveControl(), &form->Edit1);
  // The field is the only control that takes the focus, so Tab and Shift+Tab both lead back to it.
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), edit);
  QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), edit);
  QTest::keyClicks(QApplication::focusWidget(), "ab");
  // The letters are added at the end. Had Tab selected the whole text, as Qt does by default, "ab"
  // would have replaced it.
  QCOMPARE(form->Edit1.Text(), std::string("Edit1ab"));
}

void FormTest::scroll_bars_data() {
  QTest::addColumn<QSize>("inside");
  QTest::addColumn<bool>("horizontal");
  QTest::addColumn<bool>("vertical");
  // Edit1 ends at 309, 165 at the stored metrics.
  QTest::newRow("stored size") << QSize(696, 480) << false << false;
  QTest::newRow("exactly the content") << QSize(309, 165) << false << false;
  // One pixel too narrow brings the horizontal bar alone: the height it takes from 480 still
  // leaves far more than the 165 needed, so the vertical bar does not follow.
  QTest::newRow("one short in width") << QSize(308, 480) << true << false;
  QTest::newRow("one short in height") << QSize(696, 164) << false << true;
  QTest::newRow("both short") << QSize(200, 100) << true << true;
}

void FormTest::scroll_bars() {
  QFETCH(QSize, inside);
  QFETCH(bool, horizontal);
  QFETCH(bool, vertical);
  // The sizes in the rows hold only at these metrics, where 208 + 101 = 309 and 144 + 21 = 165.
  const AppFont app_font(stored_metrics_font());
  TForm1 form(*application);
  form.Show();
  QScrollArea& area = form.qt_widget();

  area.resize(inside);
  // A window's new size arrives through the platform, a moment later.
  QTRY_COMPARE(area.size(), inside);
  // The bars are laid out on a posted layout request.
  QCoreApplication::sendPostedEvents();
  QCOMPARE(area.horizontalScrollBar()->isVisible(), horizontal);
  QCOMPARE(area.verticalScrollBar()->isVisible(), vertical);
  QCOMPARE(form.HorzRange(), 309);
  QCOMPARE(form.VertRange(), 165);
  QCOMPARE(area.horizontalScrollBar()->singleStep(), 8);
  QCOMPARE(area.verticalScrollBar()->singleStep(), 8);

  // Growing back has to remove the bars again, not just leave them without a range.
  area.resize(696, 480);
  QTRY_COMPARE(area.size(), QSize(696, 480));
  QCoreApplication::sendPostedEvents();
  QVERIFY(!area.horizontalScrollBar()->isVisible());
  QVERIFY(!area.verticalScrollBar()->isVisible());
}

void FormTest::scrolling_moves_the_field() {
  const AppFont app_font(stored_metrics_font());
  TForm1 form(*application);
  form.Show();
  QScrollArea& area = form.qt_widget();
  area.resize(200, 100);
  QTRY_VERIFY(area.horizontalScrollBar()->isVisible());
  QWidget& edit = form.Edit1.line_edit();
  const QPoint at_start = edit.mapTo(&area, QPoint(0, 0));
  // 208 lies beyond the window's width of 200, so the field starts out of sight. Its position is
  // still measured from the unscrolled content.
  QCOMPARE(at_start, QPoint(208, 144));

  // Three pixels from the right end is the bar's arrow button, so one click moves by a single step
  // of 8.
  QTest::mouseClick(area.horizontalScrollBar(), Qt::LeftButton, {},
                    QPoint(area.horizontalScrollBar()->width() - 3, area.horizontalScrollBar()->height() / 2));
  QCOMPARE(area.horizontalScrollBar()->value(), 8);
  area.verticalScrollBar()->setValue(30);
  // Scrolling moves the field the other way: (208, 144) less (8, 30) gives (200, 114).
  QCOMPARE(edit.mapTo(&area, QPoint(0, 0)), at_start - QPoint(8, 30));
  // The ranges are in content coordinates and stay.
  QCOMPARE(form.HorzRange(), 309);
  QCOMPARE(form.VertRange(), 165);
}

// A form whose name has no layout in the program, so its constructor throws when the layout is
// looked up.
class TMissing : public forms::TForm {
 public:
  explicit TMissing(forms::TApplication& owner) : TForm(owner, "TMissing") {}
};

void FormTest::missing_layout() {
  TMissing* missing = nullptr;
  try {
    application->CreateForm(missing);
    QFAIL("no error");
  } catch (const forms::EResNotFound& e) {
    QCOMPARE(e.message(), std::string("Resource TMissing not found"));
  }
  // The constructor threw, so the caller's pointer is untouched, and the failed form has not
  // become the main form.
  QVERIFY(missing == nullptr);
  QVERIFY(application->MainForm() == nullptr);
}

void FormTest::close_of_other_window_hides_it() {
  TForm1 form(*application);
  form.Show();
  QVERIFY(form.qt_widget().close() == false);  // the close procedure decides
  QVERIFY(form.qt_widget().isHidden());
  // Only the main form's closing ends the application, and this form was not made through
  // CreateForm().
  QVERIFY(!application->Terminated());
}

// The one version of the project reaches Qt, which reports it to whoever asks
// (session managers, crash reporters).
void FormTest::application_version() {
  QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(PROJECT_VERSION));
}

// Makes Form1 the main window and terminates the application.
void MainWindowTest::close_of_main_window_terminates() {
  // The first form made through CreateForm() becomes the main form, and that is what gives its
  // closing another effect.
  application->CreateForm(Form1);
  QVERIFY(Form1 != nullptr);
  QCOMPARE(application->MainForm(), Form1);
  Form1->Show();
  // Run() is never called here, so what is checked is the mark that closing leaves and not the end
  // of a loop.
  Form1->qt_widget().close();
  QVERIFY(application->Terminated());
  // The application ends; the window is not hidden first.
  QVERIFY(Form1->qt_widget().isVisible());
}

int main(int argc, char* argv[]) {
  tests::log_to_standard_output();
  // Installed before the first field, so the layer's filter passes on to it.
  QAccessible::installUpdateHandler(&record_announcement);
  forms::TApplication app(argc, argv, program::layouts, program::version);
  application = &app;
  // A steady caret, so two pictures of the field compare equal.
  QApplication::setCursorFlashTime(0);
  FormTest form;
  MainWindowTest main_window;
  // FormTest has to run first, because MainWindowTest leaves a main form and a terminated
  // application behind, and tests here check that there is neither.
  const int failed = QTest::qExec(&form, argc, argv);
  return failed + QTest::qExec(&main_window, argc, argv);
}

#include "form_test.moc"
