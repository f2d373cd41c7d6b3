// The Windows side of Mutefield's UI Automation test under Wine: what a
// screen reader gets through IUIAutomation from the elements of a window.
// It serves testing/windows/driver_loop.h's loop with these commands:
//
//   ready        {"ready":true} once it has a UI Automation client
//   read HWND    every element of the window HWND: the raw view under it,
//                depth first, then each child window the walk missed; of
//                each, its properties and what its Value, Text, Text2 and
//                LegacyIAccessible patterns give
//   focused      the element GetFocusedElement gives, with its properties
//   quit
//
// When CUIAutomation cannot be created (Wine 8 has none), every command is
// answered with {"error":...} saying so.
//
// The tree is walked with a walker made by CreateTreeWalker from the true
// condition; Wine 10's ready-made walkers are stubs. What is read of each
// element is uia_element_json.h's.
#include "com_handles.h"
#include "driver_loop.h"
#include "driver_protocol.h"
#include "uia_client.h"
#include "uia_element_json.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using com::ComError;
using com::Ptr;
using com::Variant;
using driver_protocol::Arguments;
using driver_protocol::Command;
using driver_protocol::quoted;

// The native window an element stands for, or null.
HWND native_window(uia::IUIAutomationElement& element) {
  Variant value;
  if (FAILED(element.GetCurrentPropertyValueEx(UIA_NativeWindowHandlePropertyId, FALSE, value.put())) ||
      value.get().vt != VT_I4)
    return nullptr;
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(value.get().lVal));
}

std::vector<HWND> child_windows(HWND parent) {
  std::vector<HWND> found;
  ::EnumChildWindows(
      parent,
      [](HWND window, LPARAM context) CALLBACK -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The elements of one window as JSON, depth first, at most kMost of them: a
// tree that loops back on itself would not end.
class Walk {
 public:
  Walk(uia::IUIAutomationTreeWalker& walker, const uia::ElementJson& read) : walker_(walker), read_(read) {}

  // element and everything under it; reached says how the reader got to it.
  void visit(uia::IUIAutomationElement& element, int depth, const char* reached) {
    if (count_ == kMost) return;
    if (HWND window = native_window(element)) windows_.push_back(window);
    elements_ += std::string(count_++ ? "," : "") + "{\"depth\":" + std::to_string(depth) + ",\"reached\":\"" +
                 reached + "\",\"properties\":" + read_.properties(element) +
                 ",\"patterns\":" + read_.patterns(element) + "}";
    Ptr<uia::IUIAutomationElement> child;
    note(walker_.GetFirstChildElement(&element, child.put()), "IUIAutomationTreeWalker::GetFirstChildElement");
    while (child) {
      visit(*child.get(), depth + 1, "tree");
      Ptr<uia::IUIAutomationElement> next;
      note(walker_.GetNextSiblingElement(child.get(), next.put()), "IUIAutomationTreeWalker::GetNextSiblingElement");
      child = std::move(next);
    }
  }

  bool seen(HWND window) const { return std::find(windows_.begin(), windows_.end(), window) != windows_.end(); }

  std::string json() const {
    return "{\"elements\":[" + elements_ + "],\"walk_error\":" + (error_.empty() ? "null" : quoted(error_)) + "}";
  }

 private:
  static constexpr int kMost = 200;

  // A walk that fails stops there; the first failure is reported.
  void note(HRESULT result, const char* call) {
    if (FAILED(result) && error_.empty()) error_ = ComError(call, result).what();
  }

  uia::IUIAutomationTreeWalker& walker_;
  const uia::ElementJson& read_;
  std::string elements_;
  int count_ = 0;
  std::vector<HWND> windows_;
  std::string error_;
};

class Reader {
 public:
  Reader() : automation_(create()), read_(not_supported(*automation_.get())) {}

  // The window's element and all under it in the raw view; then each child
  // window the walk did not reach, from its handle, as a screen reader
  // gets to a control through the focus. Wine 10's walk does not go from a
  // Win32 window down into its child windows.
  std::string read(HWND window) {
    Ptr<uia::IUIAutomationCondition> everything;
    com::check(automation_->CreateTrueCondition(everything.put()), "IUIAutomation::CreateTrueCondition");
    Ptr<uia::IUIAutomationTreeWalker> walker;
    com::check(automation_->CreateTreeWalker(everything.get(), walker.put()), "IUIAutomation::CreateTreeWalker");
    Walk walk(*walker.get(), read_);
    walk.visit(*element(window).get(), 0, "tree");
    for (HWND child : child_windows(window))
      if (!walk.seen(child)) walk.visit(*element(child).get(), 1, "handle");
    return walk.json();
  }

  std::string focused() {
    Ptr<uia::IUIAutomationElement> element;
    com::check(automation_->GetFocusedElement(element.put()), "IUIAutomation::GetFocusedElement");
    if (!element) return "{\"element\":null}";
    return "{\"element\":" + read_.properties(*element.get()) + "}";
  }

 private:
  static Ptr<uia::IUIAutomation> create() {
    Ptr<uia::IUIAutomation> automation;
    com::check(::CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIidIUIAutomation,
                                  automation.put_void()),
               "CoCreateInstance of CUIAutomation");
    return automation;
  }

  static Ptr<IUnknown> not_supported(uia::IUIAutomation& automation) {
    Ptr<IUnknown> value;
    com::check(automation.get_ReservedNotSupportedValue(value.put()), "IUIAutomation::get_ReservedNotSupportedValue");
    return value;
  }

  Ptr<uia::IUIAutomationElement> element(HWND window) {
    Ptr<uia::IUIAutomationElement> found;
    com::check(automation_->ElementFromHandle(window, found.put()), "IUIAutomation::ElementFromHandle");
    if (!found) throw ComError("IUIAutomation::ElementFromHandle (no element)", E_POINTER);
    return found;
  }

  Ptr<uia::IUIAutomation> automation_;
  uia::ElementJson read_;
};

}  // namespace

int main() {
  // Declared in this order so that the reader's COM objects go before the
  // apartment they live in.
  std::unique_ptr<com::Apartment> apartment;
  std::unique_ptr<Reader> reader;
  std::string failure;
  try {
    apartment = std::make_unique<com::Apartment>();
    reader = std::make_unique<Reader>();
  } catch (const ComError& error) {
    failure = uia::error_json(error);
  }
  // Without a client every command is answered with the reason. A failed
  // call of UI Automation (ComError) is answered by the loop.
  const auto with_reader = [&](auto read) {
    return [&reader, &failure, read](const Arguments& a) -> std::string {
      return reader ? read(*reader, a) : failure;
    };
  };
  const std::vector<Command> commands = {
      {"ready", 0, 0, with_reader([](Reader&, const Arguments&) -> std::string { return "{\"ready\":true}"; })},
      {"read", 1, 1, with_reader([](Reader& r, const Arguments& a) { return r.read(a.window(0)); })},
      {"focused", 0, 0, with_reader([](Reader& r, const Arguments&) { return r.focused(); })},
  };
  driver_protocol::serve(commands, std::cin, std::cout);
  return failure.empty() ? 0 : 1;
}
