#pragma once
// Stored window layouts: the settings of a window and of its controls in
// pixels at the layout's pixel density, as the program was designed. Windows
// are built from these, not by code.

#include <cstdint>
#include <span>
#include <string_view>

namespace mutefield::forms {

// A colour is either an RGB value (0x00BBGGRR) or a reference to a role of
// the application's palette, resolved when the colour is applied.
using TColor = std::uint32_t;
constexpr TColor kPaletteRoleFlag = 0xFF000000u;
constexpr TColor clBackground = kPaletteRoleFlag | 1u;  // the palette's Background role
constexpr TColor clBase = kPaletteRoleFlag | 2u;        // the background of text fields

// Numbered as the Qt line edit numbers its echo modes; TEdit hands the
// number over unchanged.
enum TEchoMode { emNormal = 0, emNone = 1, emPassword = 2 };

// Written with designated initialisers, so every value is named.
struct ControlLayout {
  std::string_view class_name;  // the layer's control class, e.g. "TEdit"
  std::string_view name;        // e.g. "Edit1"
  int left, top, width, height;
  TEchoMode echo_mode;
  int tab_order;
  std::string_view text;  // UTF-8
};

struct FormLayout {
  std::string_view class_name;  // the window class the layout belongs to
  std::string_view name;
  int left, top;                      // screen place of the window's frame
  int client_width, client_height;    // the inside, without the frame
  std::string_view caption;           // UTF-8
  TColor color;
  int horz_range, vert_range;         // recomputed while scrolling is automatic
  int pixels_per_inch;
  int text_width, text_height;        // font metrics the layout was made with
  std::span<const ControlLayout> controls;
};

using LayoutTable = std::span<const FormLayout* const>;

// Returns the layout of layouts stored for a window class. Throws
// EResNotFound.
const FormLayout& find_layout(LayoutTable layouts, std::string_view class_name);

}  // namespace mutefield::forms
