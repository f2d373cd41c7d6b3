// Test-side only, for the UI Automation test under Wine: lets other
// processes of the user take handles out of a running program, and nothing
// more, by adding PROCESS_DUP_HANDLE to the user's entry of its access list.
//
//   grant-handle-duplication PID
//
// Prints the access list it leaves, as SDDL, and exits 0; or prints one line
// on standard error and exits 1. Wine's UI Automation client takes a
// provider's answer out of the provider's process with DuplicateHandle, which
// Mutefield's access list refuses (mutefield_uia_e2e.py says why this is done
// from outside). It works only because Wine knows no Owner Rights, so the
// owner may still change the list; on Windows the same call is refused.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct LocalFreer {
  void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
template <class T>
using LocalMemory = std::unique_ptr<T, LocalFreer>;

// A Win32 call that failed, with the error it set or returned.
class Win32Error : public std::runtime_error {
 public:
  Win32Error(const std::string& call, DWORD error)
      : std::runtime_error(call + " failed with error " + std::to_string(error)) {}
};

// The user this process runs as: the same user Mutefield runs as.
std::vector<BYTE> process_user() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
    throw Win32Error("OpenProcessToken", ::GetLastError());
  const UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> bytes(size);
  if (!::GetTokenInformation(token.get(), TokenUser, bytes.data(), size, &size))
    throw Win32Error("GetTokenInformation", ::GetLastError());
  const PSID sid = reinterpret_cast<TOKEN_USER*>(bytes.data())->User.Sid;
  return {static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + ::GetLengthSid(sid)};
}

std::string grant(DWORD pid) {
  const UniqueHandle process(::OpenProcess(READ_CONTROL | WRITE_DAC, FALSE, pid));
  if (!process) throw Win32Error("OpenProcess(READ_CONTROL | WRITE_DAC)", ::GetLastError());

  PACL list = nullptr;
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (const DWORD error = ::GetSecurityInfo(process.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, &list, nullptr, &raw_descriptor))
    throw Win32Error("GetSecurityInfo", error);
  const LocalMemory<void> descriptor(raw_descriptor);
  if (list == nullptr) throw std::runtime_error("the process has no access list: nothing to loosen");
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor.get(), &control, &revision))
    throw Win32Error("GetSecurityDescriptorControl", ::GetLastError());

  // The same list, entry for entry; only the user's allowing entry gains
  // the one right.
  std::vector<BYTE> copy(reinterpret_cast<BYTE*>(list), reinterpret_cast<BYTE*>(list) + list->AclSize);
  auto* const loosened = reinterpret_cast<PACL>(copy.data());
  std::vector<BYTE> user = process_user();
  bool found = false;
  for (DWORD k = 0; k < loosened->AceCount; ++k) {
    void* entry = nullptr;
    if (!::GetAce(loosened, k, &entry)) throw Win32Error("GetAce", ::GetLastError());
    auto* const allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && ::EqualSid(&allowed->SidStart, user.data())) {
      allowed->Mask |= PROCESS_DUP_HANDLE;
      found = true;
    }
  }
  if (!found) throw std::runtime_error("the access list has no allowing entry for the user");

  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  if (const DWORD error = ::SetSecurityInfo(process.get(), SE_KERNEL_OBJECT, what, nullptr, nullptr, loosened, nullptr))
    throw Win32Error("SetSecurityInfo", error);

  // What the process holds now, read back.
  PSECURITY_DESCRIPTOR raw_after = nullptr;
  if (const DWORD error = ::GetSecurityInfo(process.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, nullptr, nullptr, &raw_after))
    throw Win32Error("GetSecurityInfo after the change", error);
  const LocalMemory<void> after(raw_after);
  LPSTR raw_sddl = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(after.get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &raw_sddl, nullptr))
    throw Win32Error("ConvertSecurityDescriptorToStringSecurityDescriptor", ::GetLastError());
  const LocalMemory<char> sddl(raw_sddl);
  return sddl.get();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: grant-handle-duplication PID\n";
    return 2;
  }
  try {
    std::cout << grant(static_cast<DWORD>(std::stoul(argv[1]))) << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "grant-handle-duplication: " << error.what() << std::endl;
    return 1;
  }
}
