// The window layout reader: what it builds from a layout, and every text it
// rejects, with the exact message the start-up report would show.

#include "forms/layout_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "forms/errors.h"

namespace forms = voltamp::forms;

namespace {

using forms::ControlKind;
using forms::parse_layout;

// The EReadError's message, or "accepted".
template <class Read>
std::string read_error(Read read) {
  // Only EReadError is turned into text. An exception of another type leaves this helper and fails
  // the test, so a wrong error type cannot pass for a rejection.
  try {
    read();
  } catch (const forms::EReadError& e) {
    return e.message();
  }
  return "accepted";
}

// One layout text and the full message it must produce. The views point at string literals, which
// live as long as the program, so the table owns no text.
struct Rejection {
  std::string_view corner;
  std::string_view text;
  std::string_view message;
};

const Rejection kRejections[] = {
    // Elements and their order.
    {"empty", "", "Layout holds no form"},
    {"only comments", "# the form\n\n   \n", "Layout holds no form"},
    {"control first", "control Label1 TLabel\nform Form1 TForm1\n", "Layout line 1: control before the form"},
    {"property first", "Left 1\nform Form1 TForm1\n", "Layout line 1: property before the form"},
    {"second form", "form Form1 TForm1\nform Form2 TForm2\n",
     "Layout line 2: the form must come first and only once"},
    {"form without class", "form Form1\n", "Layout line 1: form needs a name and a class"},
    {"control without class", "form Form1 TForm1\ncontrol Label1\n",
     "Layout line 2: control needs a name and a class"},
    {"text after the class", "form Form1 TForm1 TForm\n", "Layout line 1: text after the class"},
    {"name used twice", "form Form1 TForm1\ncontrol Edit1 TEdit\ncontrol Edit1 TButton\n",
     "Layout line 3: name Edit1 used twice"},
    {"control named as the form", "form Form1 TForm1\ncontrol Form1 TLabel\n",
     "Layout line 2: name Form1 used twice"},
    // Classes: only the three control classes, spelt exactly.
    {"unknown class", "form Form1 TForm1\ncontrol Memo1 TMemo\n", "Layout line 2: class TMemo not found"},
    {"class in lower case", "form Form1 TForm1\ncontrol Label1 tlabel\n",
     "Layout line 2: class tlabel not found"},
    {"the form's keyword as a class", "form Form1 TForm1\ncontrol Form2 form\n",
     "Layout line 2: class form not found"},
    {"the form's class as a control's", "form Form1 TForm1\ncontrol Form2 TForm1\n",
     "Layout line 2: class TForm1 not found"},
    // Properties: each class has its own, each given once.
    {"label has no tab order", "form Form1 TForm1\ncontrol Label1 TLabel\n  TabOrder 0\n",
     "Layout line 3: property TabOrder does not exist for Label1"},
    {"edit has no caption", "form Form1 TForm1\ncontrol Edit1 TEdit\n  Caption \"x\"\n",
     "Layout line 3: property Caption does not exist for Edit1"},
    {"only a label names a field", "form Form1 TForm1\ncontrol Button1 TButton\n  FocusControl Edit1\n",
     "Layout line 3: property FocusControl does not exist for Button1"},
    // A label names a field of the layout, before or after it, and nothing else.
    {"label names no control", "form Form1 TForm1\ncontrol Label1 TLabel\n  FocusControl Edit1\n",
     "Layout line 3: FocusControl of Label1 names no field"},
    {"label names a button", "form Form1 TForm1\ncontrol Label1 TLabel\n  FocusControl Button1\n"
     "control Button1 TButton\n", "Layout line 3: FocusControl of Label1 names no field"},
    {"label names a label", "form Form1 TForm1\ncontrol Edit1 TEdit\ncontrol Label1 TLabel\n"
     "  FocusControl Label1\n", "Layout line 4: FocusControl of Label1 names no field"},
    {"label names the form", "form Form1 TForm1\ncontrol Label1 TLabel\n  FocusControl Form1\n",
     "Layout line 3: FocusControl of Label1 names no field"},
    {"field's name as a string", "form Form1 TForm1\ncontrol Edit1 TEdit\ncontrol Label1 TLabel\n"
     "  FocusControl \"Edit1\"\n", "Layout line 4: FocusControl of Label1 names no field"},
    {"form has no click", "form Form1 TForm1\n  OnClick Button1Click\n",
     "Layout line 2: property OnClick does not exist for Form1"},
    {"button has no font", "form Form1 TForm1\ncontrol Button1 TButton\n  Font.Height -11\n",
     "Layout line 3: property Font.Height does not exist for Button1"},
    {"property names are exact", "form Form1 TForm1\n  left 1\n",
     "Layout line 2: property left does not exist for Form1"},
    {"property given twice", "form Form1 TForm1\n  Left 1\n  Top 2\n  Left 1\n",
     "Layout line 4: property Left given twice"},
    // Values.
    {"value missing", "form Form1 TForm1\n  Left\n", "Layout line 2: value missing"},
    {"two values", "form Form1 TForm1\n  Left 1 2\n", "Layout line 2: one value per property"},
    {"letter in a number", "form Form1 TForm1\n  Left 12a\n", "Layout line 2: bad number"},
    {"two minus signs", "form Form1 TForm1\n  Left --1\n", "Layout line 2: bad number"},
    {"number past 10^9", "form Form1 TForm1\n  Left 1000000001\n", "Layout line 2: number out of range"},
    {"negative past -10^9", "form Form1 TForm1\n  Left -1000000001\n", "Layout line 2: number out of range"},
    {"lone minus", "form Form1 TForm1\n  Left -\n", "Layout line 2: bad word"},
    {"punctuation in a word", "form Form1 TForm1\n  Color cl.Red\n", "Layout line 2: bad word"},
    {"string not closed", "form Form1 TForm1\n  Caption \"Ток\n", "Layout line 2: string not closed"},
    {"string ends in a backslash", "form Form1 TForm1\n  Caption \"a\\\n", "Layout line 2: bad escape"},
    {"unknown escape", "form Form1 TForm1\n  Caption \"a\\nb\"\n", "Layout line 2: bad escape"},
    {"text after the string", "form Form1 TForm1\n  Caption \"a\" b\n", "Layout line 2: text after the string"},
    // Strings must be UTF-8 (Unicode's well-formed sequences).
    {"cut sequence", "form Form1 TForm1\n  Caption \"\xD0\"\n", "Layout line 2: text is not UTF-8"},
    {"code page 1251 byte", "form Form1 TForm1\n  Caption \"\xD2\xEE\xEA\"\n", "Layout line 2: text is not UTF-8"},
    {"lone continuation byte", "form Form1 TForm1\n  Caption \"\x80\"\n", "Layout line 2: text is not UTF-8"},
    {"overlong slash", "form Form1 TForm1\n  Caption \"\xC0\xAF\"\n", "Layout line 2: text is not UTF-8"},
    {"overlong three bytes", "form Form1 TForm1\n  Caption \"\xE0\x9F\xBF\"\n", "Layout line 2: text is not UTF-8"},
    {"surrogate", "form Form1 TForm1\n  Caption \"\xED\xA0\x80\"\n", "Layout line 2: text is not UTF-8"},
    {"beyond U+10FFFF", "form Form1 TForm1\n  Caption \"\xF4\x90\x80\x80\"\n", "Layout line 2: text is not UTF-8"},
    // Line numbers count every line: comments, blank lines, CR LF ends.
    {"line count", "# the form\r\n\r\nform Form1 TForm1\r\n  # its place\r\n  Left 1\r\n  Left 2\r\n",
     "Layout line 6: property Left given twice"},
};

TEST(LayoutText, Rejections) {
  for (const Rejection& r : kRejections) {
    SCOPED_TRACE(r.corner);
    // The whole message is compared, so a right reason with a wrong line number fails too. A text
    // that is read without error gives "accepted", which matches no row.
    EXPECT_EQ(read_error([&] { parse_layout(r.text); }), r.message);
  }
}

// One layout gathers the forms the reader must tolerate: a byte order mark before the first
// comment, CR LF and bare LF line ends in the same text, a tab as indentation, and a last line
// with no line end at all.
TEST(LayoutText, ReadsEveryKindOfValue) {
  const forms::Layout layout = parse_layout(
      "\xEF\xBB\xBF# The main window\r\n"
      "form Form1 TForm1\r\n"
      "  Left -1000000000\r\n"
      "  Caption \"Ток: \\\"А\\\" \\\\\"\r\n"
      "  Font.Style []\r\n"
      "\tPixelsPerInch 1000000000\r\n"
      "control Label1 TLabel\n"
      "  AutoSize false\n"
      "  Caption \"\"\n"
      "  FocusControl Edit1\n"
      "control Edit1 TEdit\n"
      "  Text \"\xF0\x9F\x94\x8C\"\n"
      "control Button1 TButton\n"
      "  OnClick Button1Click\n"
      "  TabOrder 2");
  EXPECT_EQ(layout.form.name, "Form1");
  EXPECT_EQ(layout.form.class_name, "TForm1");
  // The two integers of the form sit exactly on the limits, -1000000000 and 1000000000, and are
  // accepted. The rejection table holds the neighbours one step further out, so together they pin
  // the range as inclusive.
  EXPECT_EQ(layout.form.integer("Left"), -1000000000);
  EXPECT_EQ(layout.form.text_utf8("Caption"), "Ток: \"А\" \\");
  // The empty brackets are accepted as a word, although other punctuation in a word, as in cl.Red,
  // is rejected.
  EXPECT_EQ(layout.form.word("Font.Style"), "[]");
  EXPECT_EQ(layout.form.integer("PixelsPerInch"), 1000000000);
  // A property that the layout does not give comes back without a value rather than as 0, so a
  // caller can tell "not given" from a given zero.
  EXPECT_FALSE(layout.form.integer("Top").has_value());

  // This has to be an ASSERT: with fewer than three controls the test stops here instead of
  // indexing past the end of the vector below. The order checked afterwards is the order in the
  // text.
  ASSERT_EQ(layout.controls.size(), 3u);
  EXPECT_EQ(layout.controls[0].name, "Label1");
  EXPECT_EQ(layout.controls[0].kind, ControlKind::kLabel);
  EXPECT_EQ(layout.controls[0].boolean("AutoSize"), false);
  EXPECT_EQ(layout.controls[0].text_utf8("Caption"), "");
  // Edit1 is declared after the label that names it, so this also shows a forward reference being
  // accepted. The value stays the plain name as written.
  EXPECT_EQ(layout.controls[0].word("FocusControl"), "Edit1");
  EXPECT_EQ(layout.controls[1].name, "Edit1");
  EXPECT_EQ(layout.controls[1].kind, ControlKind::kEdit);
  // A four-byte UTF-8 sequence passes the check and comes back byte for byte.
  EXPECT_EQ(layout.controls[1].text_utf8("Text"), "\xF0\x9F\x94\x8C");
  EXPECT_EQ(layout.controls[2].name, "Button1");
  EXPECT_EQ(layout.controls[2].kind, ControlKind::kButton);
  EXPECT_EQ(layout.controls[2].word("OnClick"), "Button1Click");
  EXPECT_EQ(layout.controls[2].integer("TabOrder"), 2);
}

// Parsing accepts these values, and a mismatch shows only when a getter asks for another kind. A
// value counts as a number, a quoted string or a bare word according to how it is written, and the
// message then names the property but no line, unlike the messages from parsing.
TEST(LayoutText, PropertyOfAnotherKind) {
  const forms::Layout layout = parse_layout(
      "form Form1 TForm1\n"
      "  Left 8\n"
      "  Caption \"true\"\n"
      "control Label1 TLabel\n"
      "  AutoSize yes\n"
      "  WordWrap true\n");
  // Both references point into the layout above, which must outlive them. Using at(0) makes a
  // missing label throw instead of reading past the end.
  const forms::LayoutElement& form = layout.form;
  const forms::LayoutElement& label = layout.controls.at(0);
  EXPECT_EQ(read_error([&] { form.word("Left"); }), "Invalid property value for Left");
  EXPECT_EQ(read_error([&] { form.text_utf8("Left"); }), "Invalid property value for Left");
  // The quotes decide: "true" in quotes is a string, so it is refused as a boolean although its
  // letters match.
  EXPECT_EQ(read_error([&] { form.boolean("Caption"); }), "Invalid property value for Caption");
  EXPECT_EQ(read_error([&] { form.integer("Caption"); }), "Invalid property value for Caption");
  // A bare yes is a valid word, so the layout is read without complaint, but true and false are
  // the boolean words used here and yes is refused on reading.
  EXPECT_EQ(read_error([&] { label.boolean("AutoSize"); }), "Invalid property value for AutoSize");
  EXPECT_EQ(read_error([&] { label.text_utf8("WordWrap"); }), "Invalid property value for WordWrap");
  // The same property that was refused as text just before is still readable as a boolean, so a
  // failed read leaves the stored value usable.
  EXPECT_EQ(label.boolean("WordWrap"), true);
}

}  // namespace
