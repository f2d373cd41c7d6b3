#include "forms/layout_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>

#include "forms/errors.h"

namespace voltamp::forms {
namespace {

using PropertyNames = std::set<std::string, std::less<>>;

// What the form may store: its own settings and its design metrics.
const PropertyNames& form_properties() {
  static const PropertyNames kForm = {
      "Left", "Top", "Width", "Height", "Caption", "Color", "Font.Name", "Font.Height",
      "Font.Charset", "Font.Color", "Font.Style", "PixelsPerInch", "TextHeight"};
  return kForm;
}

struct ControlClass {
  std::string_view class_name;
  ControlKind kind;
  PropertyNames properties;
};

// Every class a control may have, with what it may store.
const std::array<ControlClass, 3>& control_classes() {
  static const std::array<ControlClass, 3> kClasses = {{
      {"TLabel", ControlKind::kLabel,
       {"Left", "Top", "Width", "Height", "Caption", "AutoSize", "WordWrap", "FocusControl"}},
      {"TEdit", ControlKind::kEdit, {"Left", "Top", "Width", "Height", "Text", "TabOrder"}},
      {"TButton", ControlKind::kButton, {"Left", "Top", "Width", "Height", "Caption", "TabOrder", "OnClick"}},
  }};
  return kClasses;
}

const ControlClass* find_control_class(std::string_view class_name) {
  for (const ControlClass& c : control_classes())
    if (c.class_name == class_name) return &c;
  return nullptr;
}

[[noreturn]] void fail(int line, const std::string& what) {
  raise(EReadError("Layout line " + std::to_string(line) + ": " + what));
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool is_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80;  // range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    if (byte(i + 1) < low || byte(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k)
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    i += length;
  }
  return true;
}

LayoutValue parse_value(std::string_view rest, int line) {
  LayoutValue value{};
  if (rest.empty()) fail(line, "value missing");
  if (rest.front() == '"') {
    std::string utf8;
    size_t i = 1;
    for (;; ++i) {
      if (i >= rest.size()) fail(line, "string not closed");
      char c = rest[i];
      if (c == '"') break;
      if (c == '\\') {
        if (++i >= rest.size() || (rest[i] != '"' && rest[i] != '\\')) fail(line, "bad escape");
        c = rest[i];
      }
      utf8 += c;
    }
    if (i + 1 != rest.size()) fail(line, "text after the string");
    if (!is_utf8(utf8)) fail(line, "text is not UTF-8");
    value.kind = LayoutValue::Kind::kString;
    value.text_utf8 = std::move(utf8);
    return value;
  }
  if (rest.find(' ') != std::string_view::npos) fail(line, "one value per property");
  const bool numeric = std::isdigit(static_cast<unsigned char>(rest.front())) ||
                       (rest.front() == '-' && rest.size() > 1);
  if (numeric) {
    long long number = 0;
    size_t i = rest.front() == '-' ? 1 : 0;
    for (; i < rest.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(rest[i]))) fail(line, "bad number");
      number = number * 10 + (rest[i] - '0');
      if (number > 1000000000) fail(line, "number out of range");
    }
    value.kind = LayoutValue::Kind::kInteger;
    value.integer = rest.front() == '-' ? -number : number;
    return value;
  }
  for (char c : rest)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '[' && c != ']')
      fail(line, "bad word");
  value.kind = LayoutValue::Kind::kWord;
  value.word = std::string(rest);
  return value;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void wrong_kind(const std::string& property) {
  raise(EReadError("Invalid property value for " + property));
}

}  // namespace

std::optional<long long> LayoutElement::integer(const std::string& property) const {
  auto it = properties.find(property);
  if (it == properties.end()) return std::nullopt;
  if (it->second.kind != LayoutValue::Kind::kInteger) wrong_kind(property);
  return it->second.integer;
}

std::optional<bool> LayoutElement::boolean(const std::string& property) const {
  auto it = properties.find(property);
  if (it == properties.end()) return std::nullopt;
  if (it->second.kind == LayoutValue::Kind::kWord && it->second.word == "true") return true;
  if (it->second.kind == LayoutValue::Kind::kWord && it->second.word == "false") return false;
  wrong_kind(property);
}

std::optional<std::string> LayoutElement::word(const std::string& property) const {
  auto it = properties.find(property);
  if (it == properties.end()) return std::nullopt;
  if (it->second.kind != LayoutValue::Kind::kWord) wrong_kind(property);
  return it->second.word;
}

std::optional<std::string> LayoutElement::text_utf8(const std::string& property) const {
  auto it = properties.find(property);
  if (it == properties.end()) return std::nullopt;
  if (it->second.kind != LayoutValue::Kind::kString) wrong_kind(property);
  return it->second.text_utf8;
}

Layout parse_layout(std::string_view text) {
  // A UTF-8 byte order mark is allowed, as editors like to write one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Layout layout;
  LayoutElement* current = nullptr;
  const PropertyNames* allowed = nullptr;  // the current element's
  std::set<std::string> names;
  // Where each FocusControl was given, by control; checked once every
  // control is known, since a label may come before its field.
  std::vector<std::pair<int, size_t>> focus_controls;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;

    const size_t space = line.find(' ');
    const std::string key(line.substr(0, space));
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));

    if (key == "form" || key == "control") {
      const size_t split = rest.find(' ');
      if (split == std::string_view::npos) fail(line_number, key + " needs a name and a class");
      LayoutElement element;
      element.name = std::string(rest.substr(0, split));
      element.class_name = std::string(trim(rest.substr(split)));
      if (element.class_name.find(' ') != std::string::npos) fail(line_number, "text after the class");
      if (!names.insert(element.name).second) fail(line_number, "name " + element.name + " used twice");
      if (key == "form") {
        if (current != nullptr) fail(line_number, "the form must come first and only once");
        layout.form = std::move(element);
        current = &layout.form;
        allowed = &form_properties();
      } else {
        if (current == nullptr) fail(line_number, "control before the form");
        const ControlClass* control_class = find_control_class(element.class_name);
        if (control_class == nullptr) fail(line_number, "class " + element.class_name + " not found");
        layout.controls.push_back(LayoutControl{std::move(element), control_class->kind});
        current = &layout.controls.back();
        allowed = &control_class->properties;
      }
      continue;
    }
    if (current == nullptr) fail(line_number, "property before the form");
    if (allowed->count(key) == 0) fail(line_number, "property " + key + " does not exist for " + current->name);
    if (!current->properties.emplace(key, parse_value(rest, line_number)).second)
      fail(line_number, "property " + key + " given twice");
    if (key == "FocusControl") focus_controls.emplace_back(line_number, layout.controls.size() - 1);
  }
  if (current == nullptr) raise(EReadError("Layout holds no form"));
  for (const auto& [line, index] : focus_controls) {
    const LayoutValue& value = layout.controls[index].properties.at("FocusControl");
    const auto field = std::find_if(layout.controls.begin(), layout.controls.end(), [&](const LayoutControl& c) {
      return value.kind == LayoutValue::Kind::kWord && c.name == value.word;
    });
    if (field == layout.controls.end() || field->kind != ControlKind::kEdit)
      fail(line, "FocusControl of " + layout.controls[index].name + " names no field");
  }
  return layout;
}

}  // namespace voltamp::forms
