// The Windows side of the end-to-end tests: starts a program under test and
// reads back what its windows show. It serves testing/windows/driver_loop.h's
// loop with these commands; texts travel as UTF-8 (converted from code page
// 1251) and, where bytes matter, as hex.
//
//   launch SHOW PATH         start PATH; SHOW is the STARTUPINFO show command or -1
//   top                      the program's top-level windows
//   children HWND            the child windows of HWND
//   gui                      focus and active window of the program's GUI thread
//   sel HWND                 an edit's selection
//   textlen HWND             a window's text length
//   settext HWND HEX         set a window's text (cp1251 bytes in hex)
//   post|send HWND MSG WP LP [MS]  post or send a message (numbers in decimal)
//   stats                    processor time, memory and handle counts of the program
//   soak N SEED              N clicks with random field texts, every dialog answered
//   register NAME            the number of a registered window message
//   metrics                  screen size and frame metrics
//   move HWND X Y W H        SetWindowPos
//   textsize H W FACE TEXT   the face the system gives for FACE (hex) at height
//                            H, TEXT's (cp1251 hex) size on one line and its
//                            height in lines W pixels wide
//   wait_exit MS             wait for the program to end; its exit code
//   terminate                end the program
//   msaa HWND                name and role of HWND's client object, read as a
//                            screen reader reads them (MSAA)
//   hook                     start listening to the program's name changes
//                            (SetWinEventHook, out of context)
//   events                   the name changes heard since the last call
//   unhook                   stop listening
//   quit
#include <windows.h>
#include <psapi.h>
// Before oleacc.h, so that IID_IAccessible is defined here: the import
// library has it only as an import thunk, and a QueryInterface given the
// thunk's bytes fails with E_NOINTERFACE.
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver_loop.h"
#include "driver_protocol.h"

namespace {

PROCESS_INFORMATION g_process{};

using driver_protocol::Arguments;
using driver_protocol::Command;
using driver_protocol::utf8;

std::string to_utf8(const std::string& cp1251) { return utf8(driver_protocol::wide(cp1251, 1251)); }

std::string json_string(const std::string& text) { return driver_protocol::quoted(text); }

std::string hwnd_json(HWND hwnd) { return std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)); }

// Texts of other processes' windows: WM_GETTEXT is marshalled by the system,
// with a timeout so a hung program cannot hang the driver.
std::string window_text(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied))
    return {};
  text.resize(copied);
  return text;
}

std::string window_json(HWND hwnd) {
  char class_name[128] = {};
  GetClassNameA(hwnd, class_name, sizeof class_name);
  RECT rect{}, client{};
  GetWindowRect(hwnd, &rect);
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const std::string text = window_text(hwnd);
  std::ostringstream out;
  out << "{\"hwnd\":" << hwnd_json(hwnd) << ",\"class\":" << json_string(class_name)
      << ",\"text\":" << json_string(to_utf8(text)) << ",\"hex\":\"" << driver_protocol::hex(text) << "\""
      << ",\"id\":" << GetDlgCtrlID(hwnd) << ",\"visible\":" << (IsWindowVisible(hwnd) ? "true" : "false")
      << ",\"enabled\":" << (IsWindowEnabled(hwnd) ? "true" : "false")
      << ",\"iconic\":" << (IsIconic(hwnd) ? "true" : "false")
      << ",\"zoomed\":" << (IsZoomed(hwnd) ? "true" : "false")
      << ",\"rect\":[" << rect.left << "," << rect.top << "," << rect.right - rect.left << ","
      << rect.bottom - rect.top << "]"
      << ",\"client\":[" << client.right << "," << client.bottom << "]"
      << ",\"origin\":[" << origin.x << "," << origin.y << "]"
      << ",\"owner\":" << hwnd_json(GetWindow(hwnd, GW_OWNER))
      << ",\"style\":" << static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE))
      << ",\"exstyle\":" << static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)) << "}";
  return out.str();
}

BOOL CALLBACK collect_program_window(HWND hwnd, LPARAM list) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char class_name[64] = {};
  GetClassNameA(hwnd, class_name, sizeof class_name);
  // Input method windows belong to every GUI thread; they show nothing.
  if (pid == g_process.dwProcessId && std::string(class_name) != "IME")
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK collect_window(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> top_windows() {
  std::vector<HWND> found;
  EnumWindows(collect_program_window, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> child_windows(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, collect_window, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string list_json(const std::vector<HWND>& windows) {
  std::string out = "[";
  for (size_t i = 0; i < windows.size(); ++i) out += (i ? "," : "") + window_json(windows[i]);
  return out + "]";
}

std::string error_json(const std::string& what) {
  return "{\"error\":" + json_string(what + " (" + std::to_string(GetLastError()) + ")") + "}";
}

// What a screen reader hears: MSAA as screen readers use it for standard
// controls, the system's proxy objects reached from outside the program.

// The name (null when the object has none) and role of `child` of `object`.
std::string accessible_json(IAccessible* object, VARIANT child) {
  BSTR name = nullptr;
  const HRESULT name_result = object->get_accName(child, &name);
  const bool named = name_result == S_OK && name != nullptr;
  const std::wstring name_text = named ? std::wstring(name, SysStringLen(name)) : std::wstring();
  SysFreeString(name);
  VARIANT role;
  VariantInit(&role);
  long role_id = -1;
  if (object->get_accRole(child, &role) == S_OK && role.vt == VT_I4) role_id = role.lVal;
  VariantClear(&role);
  wchar_t role_text[128] = {};
  if (role_id >= 0) GetRoleTextW(static_cast<DWORD>(role_id), role_text, 128);
  return "{\"name\":" + (named ? json_string(utf8(name_text)) : std::string("null")) +
         ",\"role\":" + std::to_string(role_id) + ",\"role_text\":" + json_string(utf8(role_text)) + "}";
}

std::string msaa(HWND hwnd) {
  IAccessible* object = nullptr;
  const HRESULT result = AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                    reinterpret_cast<void**>(&object));
  if (FAILED(result) || object == nullptr) {
    SetLastError(static_cast<DWORD>(result));
    return error_json("AccessibleObjectFromWindow");
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  std::string out = accessible_json(object, self);
  object->Release();
  return out;
}

// The listener runs on a thread of its own: out-of-context events arrive as
// messages to the thread that set the hook, so that thread must pump them,
// while the main thread waits on stdin.
std::mutex g_events_mutex;
std::vector<std::string> g_events;
std::thread g_listener;
DWORD g_listener_thread_id = 0;

void CALLBACK on_name_change(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object_id, LONG child_id, DWORD,
                             DWORD) {
  // As a screen reader does: the object the event names, asked for its name
  // when the event arrives.
  char class_name[64] = {};
  GetClassNameA(hwnd, class_name, sizeof class_name);
  std::string heard = "null";
  IAccessible* object = nullptr;
  VARIANT child;
  VariantInit(&child);
  if (SUCCEEDED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object_id), static_cast<DWORD>(child_id),
                                          &object, &child)) && object != nullptr) {
    heard = accessible_json(object, child);
    object->Release();
  }
  VariantClear(&child);
  std::ostringstream out;
  out << "{\"event\":" << event << ",\"hwnd\":" << hwnd_json(hwnd) << ",\"class\":" << json_string(class_name)
      << ",\"object\":" << object_id << ",\"child\":" << child_id << ",\"accessible\":" << heard << "}";
  std::lock_guard<std::mutex> lock(g_events_mutex);
  g_events.push_back(out.str());
}

std::string hook() {
  if (g_listener.joinable()) return error_json("already listening");
  if (!g_process.hProcess) return error_json("nothing launched");
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool hooked = false;
  const DWORD process_id = g_process.dwProcessId;
  // `hooked` is written before `ready` is set; after that the thread uses
  // only its own copies.
  g_listener = std::thread([&hooked, ready, process_id] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before anyone posts to it
    g_listener_thread_id = GetCurrentThreadId();
    HWINEVENTHOOK handle = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                           on_name_change, process_id, 0, WINEVENT_OUTOFCONTEXT);
    hooked = handle != nullptr;
    SetEvent(ready);
    if (handle != nullptr) {
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      UnhookWinEvent(handle);
    }
    CoUninitialize();
  });
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  if (!hooked) {
    g_listener.join();
    return error_json("SetWinEventHook");
  }
  return "{\"ok\":true}";
}

std::string unhook() {
  if (!g_listener.joinable()) return error_json("not listening");
  PostThreadMessageA(g_listener_thread_id, WM_QUIT, 0, 0);
  g_listener.join();
  std::lock_guard<std::mutex> lock(g_events_mutex);
  g_events.clear();
  return "{\"ok\":true}";
}

std::string events() {
  std::lock_guard<std::mutex> lock(g_events_mutex);
  std::string out = "[";
  for (size_t i = 0; i < g_events.size(); ++i) out += (i ? "," : "") + g_events[i];
  g_events.clear();
  return out + "]";
}

std::string launch(int show, const std::string& path) {
  if (g_process.hProcess) {
    CloseHandle(g_process.hProcess);
    CloseHandle(g_process.hThread);
    g_process = {};
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (show >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
  }
  // Commands arrive in UTF-8; file names may hold any character.
  const std::wstring wide_path = driver_protocol::wide(path);
  std::wstring command = L"\"" + wide_path + L"\"";
  const auto start = std::chrono::steady_clock::now();
  // Wine answers ERROR_INTERNAL_ERROR when the new process ended before it
  // had finished starting and left no status of its own: Wine's start-up
  // failed, not the program, whose own failures carry their status. It is
  // rare, and such a start is tried again; any other failure is the test's.
  int retries = 0;
  while (!CreateProcessW(wide_path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &g_process)) {
    if (GetLastError() != ERROR_INTERNAL_ERROR || retries == 2) return error_json("CreateProcess");
    ++retries;
    Sleep(200);
  }
  const DWORD idle = WaitForInputIdle(g_process.hProcess, 30000);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream out;
  out << "{\"pid\":" << g_process.dwProcessId << ",\"tid\":" << g_process.dwThreadId
      << ",\"idle\":" << (idle == 0 ? "true" : "false") << ",\"idle_ms\":" << ms
      << ",\"retries\":" << retries << "}";
  return out.str();
}

std::string stats() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(g_process.hProcess, &created, &exited, &kernel, &user);
  auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(g_process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
  DWORD handles = 0;
  GetProcessHandleCount(g_process.hProcess, &handles);
  std::ostringstream out;
  out << "{\"cpu_ms\":" << static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0 << ",\"working_set\":" << memory.WorkingSetSize
      << ",\"peak_working_set\":" << memory.PeakWorkingSetSize << ",\"private\":" << memory.PrivateUsage
      << ",\"peak_pagefile\":" << memory.PeakPagefileUsage << ",\"handles\":" << handles
      << ",\"gdi\":" << GetGuiResources(g_process.hProcess, GR_GDIOBJECTS)
      << ",\"user\":" << GetGuiResources(g_process.hProcess, GR_USEROBJECTS) << "}";
  return out.str();
}

// Waits, at most `ms`, until `ready` holds.
template <class F>
bool wait_for(F ready, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

HWND find_visible(const char* class_name) {
  for (HWND hwnd : top_windows()) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (std::string(name) == class_name && IsWindowVisible(hwnd)) return hwnd;
  }
  return nullptr;
}

// Random clicks through the real window: texts set with WM_SETTEXT, the button
// clicked with BM_CLICK (what a mouse click makes of it), every dialog and error box answered with OK.
std::string soak(int count, unsigned seed) {
  HWND form = find_visible("FormsForm");
  if (!form) return error_json("no form");
  HWND edit1 = nullptr, edit2 = nullptr, button = nullptr, label5 = nullptr;
  std::vector<HWND> statics;
  // In the layout's order, which the ids follow and the windows' order need not.
  std::vector<HWND> children = child_windows(form);
  std::sort(children.begin(), children.end(),
            [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
  for (HWND child : children) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    std::string cls = name;
    if (cls == "Edit") (edit1 ? edit2 : edit1) = child;
    if (cls == "Button") button = child;
    if (cls == "Static") statics.push_back(child);
  }
  if (statics.size() != 5 || !edit1 || !edit2 || !button) return error_json("controls not found");
  label5 = statics[4];
  std::mt19937 random(seed);
  const char* const kInvalid[] = {"", "abc", "1.5", "1 000", "7\t", "--1", "e5", "1e5000", "\xc0\xc1"};
  const char* const kZero[] = {"0", "-0", ",", "0,0", "1e-400"};
  const char* const kHuge[] = {"1e400", "1e308", "-1e300", "1e-300"};
  auto random_text = [&]() -> std::string {
    switch (random() % 5) {
      case 0: return kInvalid[random() % 9];
      case 1: return kZero[random() % 5];
      case 2: return kHuge[random() % 4];
      default: {
        std::string number = std::to_string(static_cast<int>(random() % 200000) - 100000);
        if (random() % 2) number += "," + std::to_string(random() % 1000);
        return number;
      }
    }
  };
  int results = 0, messages = 0, error_boxes = 0;
  std::string samples = "[";
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    SendMessageTimeoutA(edit1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(random_text().c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
    SendMessageTimeoutA(edit2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(random_text().c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
    // Sent messages are taken in order, before posted ones, and only where
    // the program waits for messages: WM_NULL returns once the click's
    // handler has ended, or once it waits in a dialog's loop.
    SendNotifyMessageA(button, BM_CLICK, 0, 0);
    if (!SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr)) return error_json("program hung");
    if (!IsWindowEnabled(form)) {
      HWND box = nullptr;
      if (!wait_for([&] { return (box = find_visible("FormsMessageDialog")) || (box = find_visible("#32770")); }, 5000))
        return error_json("modal state without a dialog");
      char name[64] = {};
      GetClassNameA(box, name, sizeof name);
      (std::string(name) == "#32770" ? error_boxes : messages)++;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      if (!wait_for([&] { return IsWindowEnabled(form) && !IsWindowVisible(box); }, 5000))
        return error_json("dialog did not close");
      if (!window_text(label5).empty()) return error_json("Label5 not empty after a fault");
    } else {
      if (window_text(label5).empty()) return error_json("no result after a click");
      ++results;
    }
    if (i % 1000 == 0 || i == count - 1) samples += std::string(i ? "," : "") + "{\"click\":" + std::to_string(i) + ",\"stats\":" + stats() + "}";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream out;
  out << "{\"clicks\":" << count << ",\"results\":" << results << ",\"messages\":" << messages
      << ",\"error_boxes\":" << error_boxes << ",\"seconds\":" << seconds << ",\"samples\":" << samples << "]}";
  return out.str();
}

std::string gui() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(g_process.dwThreadId, &info)) return error_json("GetGUIThreadInfo");
  return "{\"focus\":" + hwnd_json(info.hwndFocus) + ",\"active\":" + hwnd_json(info.hwndActive) +
         ",\"foreground\":" + hwnd_json(GetForegroundWindow()) + "}";
}

std::string selection(HWND edit) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  return "{\"start\":" + std::to_string(LOWORD(result)) + ",\"end\":" + std::to_string(HIWORD(result)) + "}";
}

std::string text_length(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 120000, &length);
  return "{\"length\":" + std::to_string(length) + "}";
}

std::string set_text(HWND window, const std::string& text) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 120000,
                           &result))
    return error_json("WM_SETTEXT");
  return "{\"ok\":true}";
}

// post HWND MSG WP LP, or send HWND MSG WP LP [MS].
std::string post_or_send(const Arguments& a) {
  const HWND window = a.window(0);
  const auto message = static_cast<UINT>(a.number<long long>(1));
  const auto wparam = static_cast<WPARAM>(a.number<long long>(2));
  const auto lparam = static_cast<LPARAM>(a.number<long long>(3));
  if (a.command() == "post")
    return PostMessageA(window, message, wparam, lparam) ? "{\"ok\":true}" : error_json("PostMessage");
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG, a.number_or<unsigned>(4, 5000),
                           &result))
    return error_json("SendMessageTimeout");
  return "{\"result\":" + std::to_string(result) + "}";
}

std::string metrics() {
  std::ostringstream out;
  out << "{\"screen\":[" << GetSystemMetrics(SM_CXSCREEN) << "," << GetSystemMetrics(SM_CYSCREEN)
      << "],\"frame\":[" << GetSystemMetrics(SM_CXFRAME) << "," << GetSystemMetrics(SM_CYFRAME)
      << "],\"dlgframe\":[" << GetSystemMetrics(SM_CXDLGFRAME) << "," << GetSystemMetrics(SM_CYDLGFRAME)
      << "],\"caption\":" << GetSystemMetrics(SM_CYCAPTION) << ",\"size\":[" << GetSystemMetrics(SM_CXSIZE)
      << "," << GetSystemMetrics(SM_CYSIZE) << "],\"scroll\":[" << GetSystemMetrics(SM_CXVSCROLL) << ","
      << GetSystemMetrics(SM_CYHSCROLL) << "]}";
  return out.str();
}

// The font the system gives for that face and height (its face name), the
// text's size on one line, and its height when broken into lines of width
// pixels, as a label draws it.
std::string text_size(int height, int width, const std::string& face, const std::string& text) {
  HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
  if (font == nullptr) return error_json("CreateFontA");
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  char chosen[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof chosen, chosen);
  SIZE one_line{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &one_line);
  RECT wrapped{0, 0, width, 0};
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  std::ostringstream out;
  out << "{\"face\":" << json_string(chosen) << ",\"line\":[" << one_line.cx << "," << one_line.cy
      << "],\"wrapped_height\":" << wrapped.bottom << "}";
  return out.str();
}

std::string move_window(HWND window, int x, int y, int w, int h) {
  if (!SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE)) return error_json("SetWindowPos");
  return "{\"ok\":true}";
}

std::string wait_exit(DWORD ms) {
  if (!g_process.hProcess) return error_json("nothing launched");
  if (WaitForSingleObject(g_process.hProcess, ms) != WAIT_OBJECT_0) return "{\"exited\":false}";
  DWORD code = 0;
  GetExitCodeProcess(g_process.hProcess, &code);
  return "{\"exited\":true,\"code\":" + std::to_string(code) + "}";
}

std::string terminate_program() {
  if (g_process.hProcess) TerminateProcess(g_process.hProcess, 99);
  return "{\"ok\":true}";
}

const std::vector<Command> kCommands = {
    {"launch", 2, Command::kAnyWords,
     [](const Arguments& a) { return launch(a.number<int>(0), std::string(a.rest(1))); }},
    {"top", 0, 0, [](const Arguments&) { return list_json(top_windows()); }},
    {"children", 1, 1, [](const Arguments& a) { return list_json(child_windows(a.window(0))); }},
    {"gui", 0, 0, [](const Arguments&) { return gui(); }},
    {"sel", 1, 1, [](const Arguments& a) { return selection(a.window(0)); }},
    {"textlen", 1, 1, [](const Arguments& a) { return text_length(a.window(0)); }},
    {"settext", 1, 2, [](const Arguments& a) { return set_text(a.window(0), a.bytes(1)); }},
    {"post", 4, 4, post_or_send},
    {"send", 4, 5, post_or_send},
    {"stats", 0, 0, [](const Arguments&) { return stats(); }},
    {"register", 1, 1,
     [](const Arguments& a) {
       return "{\"message\":" + std::to_string(RegisterWindowMessageA(std::string(a.word(0)).c_str())) + "}";
     }},
    {"metrics", 0, 0, [](const Arguments&) { return metrics(); }},
    {"textsize", 3, 4,
     [](const Arguments& a) { return text_size(a.number<int>(0), a.number<int>(1), a.bytes(2), a.bytes(3)); }},
    {"move", 5, 5,
     [](const Arguments& a) {
       return move_window(a.window(0), a.number<int>(1), a.number<int>(2), a.number<int>(3), a.number<int>(4));
     }},
    {"soak", 2, 2, [](const Arguments& a) { return soak(a.number<int>(0), a.number<unsigned>(1)); }},
    {"wait_exit", 1, 1, [](const Arguments& a) { return wait_exit(a.number<DWORD>(0)); }},
    {"msaa", 1, 1, [](const Arguments& a) { return msaa(a.window(0)); }},
    {"hook", 0, 0, [](const Arguments&) { return hook(); }},
    {"events", 0, 0, [](const Arguments&) { return events(); }},
    {"unhook", 0, 0, [](const Arguments&) { return unhook(); }},
    {"terminate", 0, 0, [](const Arguments&) { return terminate_program(); }},
};

}  // namespace

int main() {
  // The program under test is DPI aware, and the driver reads its windows in
  // the screen's own pixels whatever the DPI was when either started: a
  // driver that is only system aware sees them scaled by its own start-up
  // DPI over theirs, as Windows virtualises coordinates, and Wine 10 does
  // too. Where the call is unknown (Wine 8), nothing is virtualised.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // The proxies AccessibleObjectFromWindow gives for standard controls work
  // through window messages; no apartment of ours has to serve them.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  driver_protocol::serve(kCommands, std::cin, std::cout);
  if (g_listener.joinable()) unhook();
  return 0;
}
