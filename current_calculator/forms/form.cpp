#include "forms/form.h"

#include <algorithm>
#include <cstdlib>

#include "forms/application.h"

namespace voltamp::forms {
namespace {

// Child window ids: the controls are numbered in layout order from here.
enum ControlId : int { kFirstControlId = 0x100 };

constexpr char kFormClass[] = "FormsForm";
// How far one click on a scroll bar arrow moves.
constexpr int kScrollLine = 8;

ATOM register_form_class(WNDPROC procedure) {
  static const ATOM atom = [procedure] {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = ::GetModuleHandleA(nullptr);
    window_class.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    // The background is painted in the layout's colour on WM_ERASEBKGND.
    window_class.lpszClassName = kFormClass;
    const ATOM registered = ::RegisterClassExA(&window_class);
    if (registered == 0) raise_last_error("RegisterClassExA");
    return registered;
  }();
  return atom;
}

// a × num / den rounded to the nearest integer, halves away from zero.
int scale_rounded(long long a, long long num, long long den) {
  const long long product = a * num;
  const long long magnitude = (std::llabs(product) * 2 + den) / (2 * den);
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

int system_colour(const std::string& name) {
  if (name == "clBtnFace") return COLOR_BTNFACE;
  if (name == "clWindow") return COLOR_WINDOW;
  if (name == "clWindowText") return COLOR_WINDOWTEXT;
  if (name == "clBtnText") return COLOR_BTNTEXT;
  raise(EReadError("Unknown colour " + name));
}

BYTE character_set(const std::string& name) {
  if (name == "DEFAULT_CHARSET") return DEFAULT_CHARSET;
  if (name == "ANSI_CHARSET") return ANSI_CHARSET;
  if (name == "RUSSIAN_CHARSET") return RUSSIAN_CHARSET;
  raise(EReadError("Unknown character set " + name));
}

Bounds bounds_of(const LayoutElement& element) {
  return Bounds{static_cast<int>(element.integer("Left").value_or(0)),
                static_cast<int>(element.integer("Top").value_or(0)),
                static_cast<int>(element.integer("Width").value_or(0)),
                static_cast<int>(element.integer("Height").value_or(0))};
}

}  // namespace

Bounds TForm::TextScale::scaled(Bounds bounds) const noexcept {
  if (text_height == design_text_height) return bounds;
  // Edges scale, not sizes, so that controls that touch keep touching.
  const int left = scale_rounded(bounds.left, text_height, design_text_height);
  const int top = scale_rounded(bounds.top, text_height, design_text_height);
  const int right = scale_rounded(bounds.left + bounds.width, text_height, design_text_height);
  const int bottom = scale_rounded(bounds.top + bounds.height, text_height, design_text_height);
  return Bounds{left, top, right - left, bottom - top};
}

TForm::TForm(TApplication& owner, const std::string& class_name, MethodTable methods)
    : owner_(owner), class_name_(class_name) {
  const Layout layout = read_layout();
  const TextScale scale = scale_font(layout.form);
  create_controls(layout.controls, scale, methods);
  apply_tab_order();
  place_window(layout.form);
  place_labels_before_fields();
}

Layout TForm::read_layout() {
  Layout layout = load_layout(::GetModuleHandleA(nullptr), class_name_);
  const LayoutElement& form = layout.form;
  if (form.class_name != class_name_)
    raise(EReadError("Layout " + class_name_ + " describes class " + form.class_name));
  name_ = form.name;
  color_index_ = system_colour(form.word("Color").value_or("clBtnFace"));
  font_color_index_ = system_colour(form.word("Font.Color").value_or("clWindowText"));
  if (form.word("Font.Style").value_or("[]") != "[]")
    raise(EReadError("Unsupported font style in " + name_));
  return layout;
}

TForm::TextScale TForm::scale_font(const LayoutElement& form) {
  // The layout is drawn at PixelsPerInch; on another screen the font follows
  // the screen's density and the controls follow the font's new height.
  const int design_ppi = static_cast<int>(form.integer("PixelsPerInch").value_or(96));
  const int screen_ppi = owner_.ScreenPixelsPerInch();
  int font_height = static_cast<int>(form.integer("Font.Height").value_or(-11));
  if (screen_ppi != design_ppi) font_height = scale_rounded(font_height, screen_ppi, design_ppi);

  LOGFONTA logfont{};
  logfont.lfHeight = font_height;
  logfont.lfWeight = FW_NORMAL;
  logfont.lfCharSet = character_set(form.word("Font.Charset").value_or("DEFAULT_CHARSET"));
  const std::string face = thread_ansi_of(form.text_utf8("Font.Name").value_or("MS Sans Serif"));
  face.copy(logfont.lfFaceName, sizeof logfont.lfFaceName - 1);
  font_.reset(::CreateFontIndirectA(&logfont));
  if (!font_) raise_last_error("CreateFontIndirectA");

  const int design_text_height = static_cast<int>(form.integer("TextHeight").value_or(13));
  ScreenDc dc(font_.get());
  SIZE zero{};
  if (!::GetTextExtentPoint32A(dc.get(), "0", 1, &zero)) raise_last_error("GetTextExtentPoint32A");
  return TextScale{design_text_height, zero.cy};
}

void TForm::create_controls(const std::vector<LayoutControl>& layout_controls, TextScale scale,
                            const MethodTable& methods) {
  for (const LayoutControl& element : layout_controls) {
    const Bounds bounds = scale.scaled(bounds_of(element));
    controls_.push_back(create_control(element, bounds, methods));
  }
  for (const auto& control : controls_) {
    const Bounds& b = control->BoundsRect();
    extent_.cx = std::max<LONG>(extent_.cx, b.left + b.width);
    extent_.cy = std::max<LONG>(extent_.cy, b.top + b.height);
  }
}

std::unique_ptr<TControl> TForm::create_control(const LayoutControl& element, Bounds bounds,
                                                const MethodTable& methods) const {
  const int tab_order = static_cast<int>(element.integer("TabOrder").value_or(0));
  switch (element.kind) {
    case ControlKind::kLabel: {
      auto label = std::make_unique<TLabel>(element.name, bounds,
                                            thread_ansi_of(element.text_utf8("Caption").value_or("")),
                                            element.boolean("AutoSize").value_or(true),
                                            element.boolean("WordWrap").value_or(false),
                                            element.word("FocusControl").value_or(""));
      if (label->AutoSize()) {
        const SIZE size = label->TextSize(font_.get());
        label->SetBounds(Bounds{bounds.left, bounds.top, size.cx, size.cy});
      }
      return label;
    }
    case ControlKind::kEdit:
      // The field's height follows the font, whatever was stored or scaled.
      bounds.height = TEdit::AutoHeight(font_.get());
      return std::make_unique<TEdit>(element.name, bounds,
                                     thread_ansi_of(element.text_utf8("Text").value_or("")), tab_order);
    case ControlKind::kButton: {
      auto button = std::make_unique<TButton>(
          element.name, bounds, thread_ansi_of(element.text_utf8("Caption").value_or("")), tab_order);
      if (auto method = element.word("OnClick")) {
        auto found = std::find_if(methods.begin(), methods.end(),
                                  [&](const auto& entry) { return entry.first == *method; });
        if (found == methods.end()) raise(EReadError("Method " + *method + " not found in " + class_name_));
        button->OnClick = found->second;
      }
      return button;
    }
  }
  // Only a value outside the enumeration gets here; the switch above names
  // every kind, and -Wswitch reports one it misses.
  raise(EReadError("Class of " + element.name + " not supported"));
}

void TForm::apply_tab_order() {
  for (const auto& control : controls_)
    if (control->TabStop()) tab_order_.push_back(control.get());
  std::stable_sort(tab_order_.begin(), tab_order_.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
}

void TForm::place_window(const LayoutElement& form) {
  const Bounds window = bounds_of(form);
  register_form_class(&window_procedure<TForm>);
  // Owned by the application window: no taskbar button of its own, and it
  // stays above its owner.
  HWND handle = ::CreateWindowExA(0, kFormClass, thread_ansi_of(form.text_utf8("Caption").value_or("")).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, window.left, window.top,
                                  window.width, window.height, owner_.Handle(), nullptr,
                                  ::GetModuleHandleA(nullptr), this);
  if (handle == nullptr) raise_last_error("CreateWindowExA");
  int id = kFirstControlId;
  for (const auto& control : controls_) control->CreateHandle(handle, font_.get(), id++, scroll_);
  update_scroll_bars();
}

void TForm::place_labels_before_fields() {
  for (const auto& each : controls_) {
    auto* label = dynamic_cast<TLabel*>(each.get());
    if (label == nullptr || label->FocusControl().empty()) continue;
    // The reader made sure that the name is a field's.
    const TEdit& field = control<TEdit>(label->FocusControl());
    // A field without a name of its own is named by the static text just
    // before it in z-order (MSAA's rule, and UI Automation's for Win32); the
    // controls were created, and so stacked, in layout order.
    HWND before = ::GetWindow(field.Handle(), GW_HWNDPREV);
    if (before != label->Handle() &&
        !::SetWindowPos(label->Handle(), before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
      raise_last_error("SetWindowPos");
    named_fields_.push_back({label->Handle(), field.Handle()});
  }
}

TForm::~TForm() {
  // Children go first, so none outlives the font it was given.
  for (auto& control : controls_) control.reset();
  handle_.reset();
}

TForm* TForm::FromHandle(HWND handle) noexcept {
  if (handle == nullptr) return nullptr;
  char name[32] = {};
  if (::GetClassNameA(handle, name, sizeof name) == 0 || std::string(name) != kFormClass) return nullptr;
  DWORD process = 0;
  ::GetWindowThreadProcessId(handle, &process);
  if (process != ::GetCurrentProcessId()) return nullptr;
  return reinterpret_cast<TForm*>(::GetWindowLongPtrA(handle, GWLP_USERDATA));
}

void TForm::detach() noexcept {
  // The children are gone with the window; nobody may destroy them again.
  for (auto& control : controls_)
    if (control) control->ForgetHandle();
  (void)handle_.release();
}

LRESULT TForm::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (lparam != 0) on_command(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_ACTIVATE:
      // Not DefWindowProc: it would give the focus to the form itself.
      on_activate(LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0);
      return 0;
    case WM_SETFOCUS:
      focus_active_control();
      return 0;
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(hwnd, &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, ::GetSysColorBrush(color_index_));
      return 1;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      keep_field_clear(reinterpret_cast<HWND>(lparam), dc);
      ::SetTextColor(dc, ::GetSysColor(font_color_index_));
      ::SetBkColor(dc, ::GetSysColor(color_index_));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(color_index_));
    }
    case WM_SIZE:
      update_scroll_bars();
      return 0;
    case WM_HSCROLL:
      if (lparam == 0) on_scroll(SB_HORZ, LOWORD(wparam));
      return 0;
    case WM_VSCROLL:
      if (lparam == 0) on_scroll(SB_VERT, LOWORD(wparam));
      return 0;
    case WM_SYSCOMMAND:
      // The main window minimizes the whole application to its taskbar button.
      if ((wparam & 0xFFF0) == SC_MINIMIZE && owner_.MainForm() == this) {
        owner_.Minimize();
        return 0;
      }
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, message, wparam, lparam);
}

void TForm::on_command(HWND control_handle, WORD code) {
  TControl* control = control_of(control_handle);
  if (auto* button = dynamic_cast<TButton*>(control)) {
    if (code == BN_CLICKED) button->Click();
  } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
    if (code == EN_SETFOCUS && !mouse_press_ && !restoring_focus_) edit->SelectAll();
  }
}

void TForm::on_activate(bool active) {
  if (!active) {
    HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(handle_.get(), focus)) active_control_ = focus;
    return;
  }
  focus_active_control();
}

void TForm::focus_active_control() {
  HWND target = active_control_;
  const bool restoring = target != nullptr && ::IsWindow(target) && ::IsChild(handle_.get(), target);
  if (!restoring) {
    target = nullptr;
    for (TControl* control : tab_order_)
      if (::IsWindowVisible(control->Handle()) && ::IsWindowEnabled(control->Handle())) {
        target = control->Handle();
        break;
      }
  }
  if (target != nullptr) {
    active_control_ = target;
    // Coming back to the control that had the focus enters no field: its
    // caret and selection stay as the user left them.
    restoring_focus_ = restoring;
    ::SetFocus(target);
    restoring_focus_ = false;
  }
}

void TForm::keep_field_clear(HWND label_handle, HDC dc) const noexcept {
  for (const NamedField& named : named_fields_) {
    if (named.label != label_handle) continue;
    // A label lies just above the field it names, and a wider font or a
    // higher density can make it reach into the field; there it must not
    // paint over the field's frame or text. The static draws with the DC it
    // is handed here, in its own client coordinates.
    RECT field{};
    ::GetWindowRect(named.field, &field);
    ::MapWindowPoints(HWND_DESKTOP, label_handle, reinterpret_cast<POINT*>(&field), 2);
    ::ExcludeClipRect(dc, field.left, field.top, field.right, field.bottom);
    return;
  }
}

TControl* TForm::control_of(HWND handle) const noexcept {
  for (const auto& control : controls_)
    if (control->Handle() == handle) return control.get();
  return nullptr;
}

void TForm::select_next(HWND from, bool forward) {
  const int count = static_cast<int>(tab_order_.size());
  if (count == 0) return;
  int index = -1;
  for (int i = 0; i < count; ++i)
    if (tab_order_[static_cast<size_t>(i)]->Handle() == from) index = i;
  for (int step = 1; step <= count; ++step) {
    int next = index < 0 ? (forward ? step - 1 : count - step)
                         : ((index + (forward ? step : -step)) % count + count) % count;
    HWND target = tab_order_[static_cast<size_t>(next)]->Handle();
    if (::IsWindowVisible(target) && ::IsWindowEnabled(target)) {
      active_control_ = target;
      ::SetFocus(target);
      return;
    }
  }
}

bool TForm::HandleDialogKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  HWND focus = ::GetFocus();
  if (focus == nullptr || !::IsChild(handle_.get(), focus)) return false;
  TControl* focused = control_of(focus);
  const bool on_button = dynamic_cast<TButton*>(focused) != nullptr;
  switch (msg.wParam) {
    case VK_TAB:
      // Ctrl+Tab and Alt+Tab are not ours.
      if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
      select_next(focus, ::GetKeyState(VK_SHIFT) >= 0);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_LEFT:
    case VK_UP:
      // Inside a field the arrows move the caret.
      if (!on_button) return false;
      select_next(focus, msg.wParam == VK_RIGHT || msg.wParam == VK_DOWN);
      return true;
    case VK_RETURN:
      // Enter presses only a focused button; in a field it does nothing at all.
      if (on_button) static_cast<TButton*>(focused)->Click();
      return focused != nullptr;
    default:
      return false;
  }
}

void TForm::Show(int show_command) { ::ShowWindow(handle_.get(), show_command); }

void TForm::Hide() { ::ShowWindow(handle_.get(), SW_HIDE); }

void TForm::Close() {
  // No question is asked: nothing here can refuse the closing.
  if (owner_.MainForm() == this)
    owner_.Terminate();
  else
    Hide();
}

void TForm::update_scroll_bars() {
  HWND hwnd = handle_.get();
  if (hwnd == nullptr || updating_scroll_bars_ || ::IsIconic(hwnd)) return;
  updating_scroll_bars_ = true;
  // Showing one bar narrows the room for the other, so decide from the room
  // without bars and then account for each bar the other needs.
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
  const int bar_width = ::GetSystemMetrics(SM_CXVSCROLL);
  const int bar_height = ::GetSystemMetrics(SM_CYHSCROLL);
  const int room_x = client.right + ((style & WS_VSCROLL) ? bar_width : 0);
  const int room_y = client.bottom + ((style & WS_HSCROLL) ? bar_height : 0);
  bool need_h = extent_.cx > room_x;
  bool need_v = extent_.cy > room_y;
  if (need_h && !need_v) need_v = extent_.cy > room_y - bar_height;
  if (need_v && !need_h) need_h = extent_.cx > room_x - bar_width;
  const int page_x = room_x - (need_v ? bar_width : 0);
  const int page_y = room_y - (need_h ? bar_height : 0);

  const struct {
    int bar;
    bool needed;
    LONG extent;
    int page;
    LONG position;
  } bars[] = {{SB_HORZ, need_h, extent_.cx, page_x, scroll_.x},
              {SB_VERT, need_v, extent_.cy, page_y, scroll_.y}};
  for (const auto& b : bars) {
    const int position = b.needed ? std::clamp<int>(b.position, 0, std::max<int>(0, b.extent - b.page)) : 0;
    scroll_to(b.bar, position);
    if (b.needed) {
      SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, b.extent - 1,
                      static_cast<UINT>(std::max(1, b.page)), position, 0};
      ::SetScrollInfo(hwnd, b.bar, &info, TRUE);
      ::ShowScrollBar(hwnd, b.bar, TRUE);
    } else {
      ::ShowScrollBar(hwnd, b.bar, FALSE);
    }
  }
  updating_scroll_bars_ = false;
}

void TForm::scroll_to(int bar, int position) {
  LONG& current = bar == SB_HORZ ? scroll_.x : scroll_.y;
  const int delta = current - position;
  if (delta == 0) return;
  current = position;
  ::ScrollWindowEx(handle_.get(), bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr,
                   nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  ::SetScrollPos(handle_.get(), bar, position, TRUE);
}

void TForm::on_scroll(int bar, WORD code) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(handle_.get(), bar, &info)) return;
  const int last = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  int position = info.nPos;
  switch (code) {
    case SB_LINEUP: position -= kScrollLine; break;
    case SB_LINEDOWN: position += kScrollLine; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = last; break;
    default: return;
  }
  scroll_to(bar, std::clamp(position, 0, last));
}

}  // namespace voltamp::forms
