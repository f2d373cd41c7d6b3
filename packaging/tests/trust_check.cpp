// Prints what WinVerifyTrust says of each file named, as Windows asks it of
// a program before it starts one from the internet: the Authenticode policy
// (GENERIC_VERIFY_V2), no interface, no revocation lookups. One line a file,
// the result in hex (0x00000000 is trusted). Exit code 0 once all are asked.
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <string>

namespace {

std::wstring widen(const char* text) {
  int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  return wide;
}

// WinVerifyTrust keeps state for the file until it is told to close it.
class TrustQuery {
 public:
  explicit TrustQuery(const std::wstring& path) {
    file_.cbStruct = sizeof file_;
    file_.pcwszFilePath = path.c_str();
    data_.cbStruct = sizeof data_;
    data_.dwUIChoice = WTD_UI_NONE;
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    result_ = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  ~TrustQuery() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  TrustQuery(const TrustQuery&) = delete;
  TrustQuery& operator=(const TrustQuery&) = delete;
  LONG result() const { return result_; }

 private:
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
  LONG result_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: trust_check FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    TrustQuery query(widen(argv[i]));
    std::printf("0x%08lX %s\n", static_cast<unsigned long>(query.result()), argv[i]);
  }
  return 0;
}
