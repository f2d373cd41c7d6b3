#include "forms/controls.h"

#include "forms/errors.h"

namespace voltamp::forms {
namespace {

// While it lives, notes whether the system fires EVENT_OBJECT_NAMECHANGE for
// `window`. An in-context hook runs on the thread that fires the event, within
// the call that fires it; it needs a module, though ours is loaded already.
class NameChangeWatch {
 public:
  explicit NameChangeWatch(HWND window) noexcept
      : hook_(::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, ::GetModuleHandleA(nullptr),
                                &NameChangeWatch::note, ::GetCurrentProcessId(), ::GetCurrentThreadId(),
                                WINEVENT_INCONTEXT)) {
    watched_ = window;
    seen_ = false;
  }
  ~NameChangeWatch() {
    if (hook_ != nullptr) ::UnhookWinEvent(hook_);
    watched_ = nullptr;
  }
  NameChangeWatch(const NameChangeWatch&) = delete;
  NameChangeWatch& operator=(const NameChangeWatch&) = delete;

  // False also when the hook could not be set: better told twice than never.
  bool seen() const noexcept { return hook_ != nullptr && seen_; }

 private:
  static void CALLBACK note(HWINEVENTHOOK, DWORD, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    if (hwnd == watched_) seen_ = true;
  }
  static thread_local HWND watched_;
  static thread_local bool seen_;
  HWINEVENTHOOK hook_;
};

thread_local HWND NameChangeWatch::watched_ = nullptr;
thread_local bool NameChangeWatch::seen_ = false;

}  // namespace

ScreenDc::ScreenDc(HFONT font) : dc_(::GetDC(nullptr)) {
  if (dc_ == nullptr) raise_last_error("GetDC");
  if (font != nullptr) previous_font_ = ::SelectObject(dc_, font);
}

ScreenDc::~ScreenDc() {
  if (previous_font_ != nullptr) ::SelectObject(dc_, previous_font_);
  ::ReleaseDC(nullptr, dc_);
}

void TControl::CreateHandle(HWND parent, HFONT font, int id, POINT scroll_offset) {
  HWND handle = ::CreateWindowExA(ex_style(), system_class(), initial_text().c_str(), style(),
                                  bounds_.left - scroll_offset.x, bounds_.top - scroll_offset.y,
                                  bounds_.width, bounds_.height, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  ::GetModuleHandleA(nullptr), nullptr);
  if (handle == nullptr) raise_last_error("CreateWindowExA");
  handle_.reset(handle);
  ::SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  configure_handle();
}

std::string TControl::window_text() const {
  if (!handle_) return initial_text();
  const LRESULT length = ::SendMessageA(handle_.get(), WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT copied = ::SendMessageA(handle_.get(), WM_GETTEXT, text.size(),
                                        reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(copied));
  return text;
}

void TControl::set_window_text(const std::string& text) {
  if (handle_ && !::SetWindowTextA(handle_.get(), text.c_str())) raise_last_error("SetWindowTextA");
}

DWORD TLabel::style() const noexcept {
  // Without SS_NOPREFIX an ampersand marks an accelerator, as the label's
  // ShowAccelChar asks; without SS_NOTIFY a click passes through to the form.
  return WS_CHILD | WS_VISIBLE | (word_wrap_ ? SS_LEFT : SS_LEFTNOWORDWRAP);
}

void TLabel::SetCaption(const std::string& caption) {
  // Screen readers announce a result when told that the label's name changed.
  // Windows fires EVENT_OBJECT_NAMECHANGE for a new window text; Wine's static
  // control fires nothing. We fire it, on the client object whose name it is,
  // only when the system did not, so that no reader hears a result twice.
  if (Handle() != nullptr) {
    bool told = false;
    {
      NameChangeWatch watch(Handle());
      set_window_text(caption);
      told = watch.seen();
    }
    if (!told) ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Handle(), OBJID_CLIENT, CHILDID_SELF);
  }
  caption_ = caption;
}

SIZE TLabel::TextSize(HFONT font) const {
  ScreenDc dc(font);
  RECT rect{0, 0, word_wrap_ ? BoundsRect().width : 0, 0};
  const UINT flags = DT_CALCRECT | DT_EXPANDTABS | (word_wrap_ ? DT_WORDBREAK : DT_SINGLELINE);
  // An empty text still takes one line, so an empty label does not vanish.
  const std::string& text = caption_.empty() ? std::string(" ") : caption_;
  if (::DrawTextA(dc.get(), text.c_str(), static_cast<int>(text.size()), &rect, flags) == 0)
    raise_last_error("DrawTextA");
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

DWORD TEdit::style() const noexcept {
  // ES_AUTOHSCROLL lets the text scroll sideways past the field's width;
  // without ES_NOHIDESEL the selection hides while the field lacks the focus.
  return WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
}

void TEdit::configure_handle() noexcept {
  // A single-line edit stops at 30,000 characters by default; zero lifts the
  // limit to the largest the system allows, so long pastes arrive whole.
  ::SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0);
}

void TEdit::SelectAll() noexcept {
  if (Handle() != nullptr) ::SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

int TEdit::AutoHeight(HFONT font) {
  ScreenDc dc(font);
  TEXTMETRICA metrics{};
  if (!::GetTextMetricsA(dc.get(), &metrics)) raise_last_error("GetTextMetricsA");
  return metrics.tmHeight + 8 * ::GetSystemMetrics(SM_CYBORDER);
}

DWORD TButton::style() const noexcept { return WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON; }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace voltamp::forms
