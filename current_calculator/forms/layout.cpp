#include "forms/layout.h"

#include <cctype>
#include <set>

#include "forms/errors.h"

namespace forms {
namespace {

// What each element class may store; the form also stores its design metrics.
const std::set<std::string>& allowed_properties(const std::string& element_kind) {
  static const std::set<std::string> kForm = {
      "Left", "Top", "Width", "Height", "Caption", "Color", "Font.Name", "Font.Height",
      "Font.Charset", "Font.Color", "Font.Style", "PixelsPerInch", "TextHeight"};
  static const std::set<std::string> kLabel = {"Left", "Top", "Width", "Height", "Caption",
                                               "AutoSize", "WordWrap"};
  static const std::set<std::string> kEdit = {"Left", "Top", "Width", "Height", "Text", "TabOrder"};
  static const std::set<std::string> kButton = {"Left", "Top", "Width", "Height", "Caption",
                                                "TabOrder", "OnClick"};
  static const std::set<std::string> kNone;
  if (element_kind == "form") return kForm;
  if (element_kind == "TLabel") return kLabel;
  if (element_kind == "TEdit") return kEdit;
  if (element_kind == "TButton") return kButton;
  return kNone;
}

[[noreturn]] void fail(int line, const std::string& what) {
  raise(EReadError("Layout line " + std::to_string(line) + ": " + what));
}

std::wstring decode_utf8(std::string_view utf8, int line) {
  if (utf8.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) fail(line, "text is not UTF-8");
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), length);
  return wide;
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
    value.kind = LayoutValue::Kind::kString;
    value.text = decode_utf8(utf8, line);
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

std::optional<std::wstring> LayoutElement::text(const std::string& property) const {
  auto it = properties.find(property);
  if (it == properties.end()) return std::nullopt;
  if (it->second.kind != LayoutValue::Kind::kString) wrong_kind(property);
  return it->second.text;
}

Layout parse_layout(std::string_view text) {
  // A UTF-8 byte order mark is allowed, as editors like to write one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Layout layout;
  LayoutElement* current = nullptr;
  std::string current_kind;
  std::set<std::string> names;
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
        current_kind = "form";
      } else {
        if (current == nullptr) fail(line_number, "control before the form");
        if (allowed_properties(element.class_name).empty())
          fail(line_number, "class " + element.class_name + " not found");
        current_kind = element.class_name;
        layout.controls.push_back(std::move(element));
        current = &layout.controls.back();
      }
      continue;
    }
    if (current == nullptr) fail(line_number, "property before the form");
    if (allowed_properties(current_kind).count(key) == 0)
      fail(line_number, "property " + key + " does not exist for " + current->name);
    if (!current->properties.emplace(key, parse_value(rest, line_number)).second)
      fail(line_number, "property " + key + " given twice");
  }
  if (current == nullptr) raise(EReadError("Layout holds no form"));
  return layout;
}

Layout load_layout(HMODULE module, const std::string& class_name) {
  HRSRC info = ::FindResourceA(module, class_name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (info == nullptr) raise(EResNotFound(class_name));
  HGLOBAL loaded = ::LoadResource(module, info);
  if (loaded == nullptr) raise_last_error("LoadResource");
  const void* data = ::LockResource(loaded);
  const DWORD size = ::SizeofResource(module, info);
  if (data == nullptr || size == 0) raise(EResNotFound(class_name));
  return parse_layout(std::string_view(static_cast<const char*>(data), size));
}

}  // namespace forms
