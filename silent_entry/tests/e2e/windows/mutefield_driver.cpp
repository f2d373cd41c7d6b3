// The Windows side of Mutefield's end-to-end tests under Wine: what another
// Windows program can see of Mutefield's windows, of its process and of the
// clipboard. It serves testing/windows/driver_loop.h's loop with these
// commands; texts travel as UTF-8, given in hex.
//
//   find TITLE               visible top-level windows titled TITLE (hex)
//   find_class CLASS         visible top-level windows of class CLASS (hex)
//   children HWND            the child windows of HWND: class and text
//   client_size HWND W H     resizes HWND so that its inside is W x H
//   metrics                  the frame and caption sizes the system draws
//   post HWND MSG WP LP      posts a message (numbers in decimal)
//   access PID               which rights another process of the same user
//                            gets on PID, and PID's access list
//   clipboard                the clipboard's text
//   set_clipboard TEXT       puts TEXT (hex) on the clipboard
//   empty_clipboard          empties the clipboard
//   quit
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "driver_loop.h"
#include "driver_protocol.h"

namespace {

using driver_protocol::Arguments;
using driver_protocol::Command;
using driver_protocol::utf8;
using driver_protocol::wide;

std::string json(const std::string& text) { return driver_protocol::quoted(text); }

std::string json(const RECT& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
         std::to_string(r.bottom - r.top) + "]";
}

std::string window_text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return utf8(text);
}

std::string class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return utf8(name);
}

std::string describe(HWND window) {
  RECT outer{}, inside{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &inside);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&inside, origin.x, origin.y);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return "{\"hwnd\":" + std::to_string(reinterpret_cast<std::uintptr_t>(window)) + ",\"pid\":" + std::to_string(pid) +
         ",\"class\":" + json(class_of(window)) + ",\"title\":" + json(window_text(window)) +
         ",\"rect\":" + json(outer) + ",\"client\":" + json(inside) +
         ",\"style\":" + std::to_string(GetWindowLongW(window, GWL_STYLE)) +
         ",\"enabled\":" + (IsWindowEnabled(window) ? "true" : "false") + "}";
}

// Visible top-level windows whose title (or, by_class, class) is name.
std::string find(const std::string& name, bool by_class) {
  struct Search {
    std::string name;
    bool by_class;
    std::vector<HWND> found;
  } search{name, by_class, {}};
  EnumWindows(
      [](HWND window, LPARAM context) CALLBACK -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        if (IsWindowVisible(window) && (s.by_class ? class_of(window) : window_text(window)) == s.name)
          s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  std::string out = "{\"windows\":[";
  for (std::size_t k = 0; k < search.found.size(); ++k) out += (k ? "," : "") + describe(search.found[k]);
  return out + "]}";
}

std::string children(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM context) CALLBACK -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  std::string out = "{\"children\":[";
  for (std::size_t k = 0; k < found.size(); ++k)
    out += std::string(k ? "," : "") + "{\"class\":" + json(class_of(found[k])) +
           ",\"text\":" + json(window_text(found[k])) +
           ",\"style\":" + std::to_string(GetWindowLongW(found[k], GWL_STYLE)) + "}";
  return out + "]}";
}

std::string client_size(HWND window, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  const BOOL moved = SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return std::string("{\"ok\":") + (moved ? "true" : "false") + "}";
}

std::string metrics() {
  return "{\"frame\":[" + std::to_string(GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER)) +
         "," + std::to_string(GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER)) +
         "],\"caption\":" + std::to_string(GetSystemMetrics(SM_CYCAPTION)) + ",\"size\":[" +
         std::to_string(GetSystemMetrics(SM_CXSIZE)) + "," + std::to_string(GetSystemMetrics(SM_CYSIZE)) + "]}";
}

// Each right on its own, as a debugger, a memory reader or an injector would
// ask for it.
std::string access(DWORD pid) {
  struct Right {
    const char* name;
    DWORD mask;
  };
  static const Right kRights[] = {
      {"vm_read", PROCESS_VM_READ},
      {"vm_write", PROCESS_VM_WRITE},
      {"vm_operation", PROCESS_VM_OPERATION},
      {"create_thread", PROCESS_CREATE_THREAD},
      {"dup_handle", PROCESS_DUP_HANDLE},
      {"all_access", PROCESS_ALL_ACCESS},
      {"query_information", PROCESS_QUERY_INFORMATION},
      {"query_limited", PROCESS_QUERY_LIMITED_INFORMATION},
      {"synchronize", SYNCHRONIZE},
      {"terminate", PROCESS_TERMINATE},
      {"read_control", READ_CONTROL},
      {"write_dac", WRITE_DAC},
  };
  std::string out = "{\"rights\":{";
  for (std::size_t k = 0; k < std::size(kRights); ++k) {
    HANDLE process = OpenProcess(kRights[k].mask, FALSE, pid);
    const DWORD error = process != nullptr ? 0 : GetLastError();
    if (process != nullptr) CloseHandle(process);
    out += std::string(k ? "," : "") + json(kRights[k].name) + ":" + std::to_string(error);
  }
  out += "},\"dacl\":";
  HANDLE process = OpenProcess(READ_CONTROL, FALSE, pid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  LPWSTR sddl = nullptr;
  if (process != nullptr &&
      GetSecurityInfo(process, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                      &descriptor) == ERROR_SUCCESS &&
      ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &sddl, nullptr)) {
    out += json(utf8(sddl));
  } else {
    out += "null";
  }
  if (sddl != nullptr) LocalFree(sddl);
  if (descriptor != nullptr) LocalFree(descriptor);
  if (process != nullptr) CloseHandle(process);
  return out + "}";
}

// The clipboard may be held for a moment by the program under test.
bool open_clipboard() {
  for (int tries = 0; tries < 50; ++tries) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(20);
  }
  return false;
}

std::string clipboard() {
  if (!open_clipboard()) return "{\"error\":" + std::to_string(GetLastError()) + "}";
  std::string out = "{\"text\":null}";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      out = "{\"text\":" + json(utf8(text)) + "}";
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

std::string set_clipboard(const std::wstring& text) {
  if (!open_clipboard()) return "{\"error\":" + std::to_string(GetLastError()) + "}";
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  bool ok = false;
  if (memory != nullptr) {
    auto* units = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, units);
    GlobalUnlock(memory);
    ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!ok) GlobalFree(memory);
  }
  CloseClipboard();
  return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
}

std::string empty_clipboard() {
  if (!open_clipboard()) return "{\"error\":" + std::to_string(GetLastError()) + "}";
  const BOOL ok = EmptyClipboard();
  CloseClipboard();
  return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
}

std::string post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return std::string("{\"ok\":") + (PostMessageW(window, message, wparam, lparam) ? "true" : "false") + "}";
}

const std::vector<Command> kCommands = {
    {"find", 0, 1, [](const Arguments& a) { return find(a.bytes(0), false); }},
    {"find_class", 0, 1, [](const Arguments& a) { return find(a.bytes(0), true); }},
    {"children", 1, 1, [](const Arguments& a) { return children(a.window(0)); }},
    {"client_size", 3, 3,
     [](const Arguments& a) { return client_size(a.window(0), a.number<int>(1), a.number<int>(2)); }},
    {"metrics", 0, 0, [](const Arguments&) { return metrics(); }},
    {"post", 4, 4,
     [](const Arguments& a) {
       return post(a.window(0), a.number<UINT>(1), static_cast<WPARAM>(a.number<unsigned long long>(2)),
                   static_cast<LPARAM>(a.number<long long>(3)));
     }},
    {"access", 1, 1, [](const Arguments& a) { return access(a.number<DWORD>(0)); }},
    {"clipboard", 0, 0, [](const Arguments&) { return clipboard(); }},
    {"set_clipboard", 0, 1, [](const Arguments& a) { return set_clipboard(wide(a.bytes(0))); }},
    {"empty_clipboard", 0, 0, [](const Arguments&) { return empty_clipboard(); }},
};

}  // namespace

int main() {
  // The program under test is DPI aware, and the driver reads its windows in
  // the screen's own pixels whatever the DPI was when either started: a
  // driver that is only system aware sees them scaled by its own start-up
  // DPI over theirs, as Windows virtualises coordinates, and Wine 10 does
  // too. Where the call is unknown (Wine 8), nothing is virtualised.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  driver_protocol::serve(kCommands, std::cin, std::cout);
  return 0;
}
