// What a DLL left beside a program would be: loaded, its DllMain runs inside
// the program. This one only leaves a mark, an empty file named after
// itself with ".loaded" added, so that a test sees every load of it.
#include <windows.h>

namespace {

class File {
 public:
  explicit File(const wchar_t* path)
      : handle_(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~File() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

 private:
  HANDLE handle_;
};

void leave_mark(HINSTANCE self) {
  static const wchar_t kSuffix[] = L".loaded";
  wchar_t path[MAX_PATH + sizeof kSuffix / sizeof kSuffix[0]] = {};
  const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  ::lstrcatW(path, kSuffix);
  const File mark(path);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) leave_mark(self);
  return TRUE;
}
