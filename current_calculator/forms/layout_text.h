#pragma once
// Window layouts: the stored description of a form and its controls, in a
// small line format of our own. Pixels are at 96 dots per inch.
//
//   # comment
//   form Form1 TForm1          starts the form: name, class
//     Left 211                 one property per line: name, value
//     Caption "Text"           strings are UTF-8 in double quotes, \" and \\ escaped
//   control Label1 TLabel      starts a control; controls are created in file order
//     AutoSize false
//     FocusControl Edit1       the field this label names, for screen readers
//
// Values are integers, words (true, false, clBtnFace, a method or control
// name) or strings. Unknown classes and properties are errors, so a misspelt name
// cannot be lost. This part only reads text and builds on every platform;
// layout.h finds a layout among the program's resources.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltamp::forms {

// The classes a control may have; the reader gives each control the kind
// its class names, so that nothing after it compares class names.
enum class ControlKind { kLabel, kEdit, kButton };

struct LayoutValue {
  enum class Kind { kInteger, kWord, kString } kind;
  long long integer = 0;
  std::string word;       // kWord
  std::string text_utf8;  // kString, checked to be UTF-8
};

struct LayoutElement {
  std::string name;
  std::string class_name;
  std::map<std::string, LayoutValue> properties;  // by property name

  // The property's value of the wanted kind; nothing when it is not stored.
  // Throw EReadError "Invalid property value for <property>" when it is
  // stored with another kind.
  std::optional<long long> integer(const std::string& property) const;
  std::optional<bool> boolean(const std::string& property) const;
  std::optional<std::string> word(const std::string& property) const;
  std::optional<std::string> text_utf8(const std::string& property) const;
};

struct LayoutControl : LayoutElement {
  ControlKind kind;
};

struct Layout {
  LayoutElement form;
  std::vector<LayoutControl> controls;  // in creation order
};

// Parses layout text (UTF-8, a byte order mark allowed). Throws EReadError
// "Layout line <n>: <what>" for a syntax error, a string that is not UTF-8,
// an unknown control class or property, a property given twice, a name used
// twice, a control before the form, a second form or a FocusControl that
// names no field (TEdit) of the layout; "Layout holds no form" when there is
// none.
Layout parse_layout(std::string_view text_utf8);

}  // namespace voltamp::forms
