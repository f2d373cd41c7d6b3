#pragma once
// One owner for every Win32 handle the form layer holds.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace voltamp::forms {

struct WindowDeleter {
  void operator()(HWND h) const noexcept { ::DestroyWindow(h); }
};
// A window we created and destroy. Windows destroys children with their
// parent, so the owning object forgets the handle on WM_NCDESTROY (release()).
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct GdiDeleter {
  void operator()(HGDIOBJ h) const noexcept { ::DeleteObject(h); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDeleter>;

struct IconDeleter {
  void operator()(HICON h) const noexcept { ::DestroyIcon(h); }
};
// Icons from LoadImage without LR_SHARED; shared system icons are not owned.
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// The screen's device context for measuring text, with a font selected for
// its lifetime. Throws EOSError when the system gives no context.
class ScreenDc {
 public:
  explicit ScreenDc(HFONT font = nullptr);
  ~ScreenDc();
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const noexcept { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_font_ = nullptr;
};

}  // namespace voltamp::forms
