#pragma once
// Window layouts: the stored description of a form and its controls, in a
// small line format of our own, kept as an RCDATA resource named after the
// form's class. Pixels are at 96 dots per inch.
//
//   # comment
//   form Form1 TForm1          starts the form: name, class
//     Left 211                 one property per line: name, value
//     Caption "Text"           strings are UTF-8 in double quotes, \" and \\ escaped
//   control Label1 TLabel      starts a control; controls are created in file order
//     AutoSize false
//
// Values are integers, words (true, false, clBtnFace, a method name) or
// strings. Unknown properties are errors, so a misspelt name cannot be lost.

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

struct LayoutValue {
  enum class Kind { kInteger, kWord, kString } kind;
  long long integer = 0;
  std::string word;      // kWord
  std::wstring text;     // kString, decoded from UTF-8
};

struct LayoutElement {
  std::string name;
  std::string class_name;
  std::map<std::string, LayoutValue> properties;  // by property name

  // The property's value of the wanted kind; nothing when it is not stored.
  // Throw EReadError when it is stored with another kind.
  std::optional<long long> integer(const std::string& property) const;
  std::optional<bool> boolean(const std::string& property) const;
  std::optional<std::string> word(const std::string& property) const;
  std::optional<std::wstring> text(const std::string& property) const;
};

struct Layout {
  LayoutElement form;
  std::vector<LayoutElement> controls;  // in creation order
};

// Parses layout text (UTF-8). Throws EReadError naming the line for a syntax
// error, an unknown element class or property, or a repeated name.
Layout parse_layout(std::string_view text_utf8);

// Reads the RCDATA resource `class_name` of `module` and parses it. Throws
// EResNotFound when the resource is missing, EReadError when it is no layout.
Layout load_layout(HMODULE module, const std::string& class_name);

}  // namespace forms
