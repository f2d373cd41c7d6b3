#include "secret_text.h"

#include <windows.h>

#include <new>

namespace mutefield::guard {

namespace {

constexpr std::size_t kBytes = SecretText::kCapacity * sizeof(char16_t);

// Keeps the block out of the reports Windows Error Reporting makes of the
// process (Windows 10 1709 and later; elsewhere there is nothing to ask).
// Looked up at run time: a missing export must not stop the program loading.
using RegisterExcluded = HRESULT(WINAPI*)(const void*, DWORD);
using UnregisterExcluded = HRESULT(WINAPI*)(const void*);

template <class Function>
Function kernel_function(const char* name) noexcept {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  return kernel != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)))
                           : nullptr;
}

}  // namespace

SecretText::SecretText() {
  void* memory = ::VirtualAlloc(nullptr, kBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) throw std::bad_alloc();
  units_ = static_cast<char16_t*>(memory);
  // A refusal (a small working set) only means the pages may be paged out.
  locked_ = ::VirtualLock(memory, kBytes) != FALSE;
  if (auto exclude = kernel_function<RegisterExcluded>("WerRegisterExcludedMemoryBlock"))
    exclude(memory, static_cast<DWORD>(kBytes));
}

SecretText::~SecretText() {
  secure_wipe(units_, size_ * sizeof(char16_t));
  if (auto include = kernel_function<UnregisterExcluded>("WerUnregisterExcludedMemoryBlock")) include(units_);
  if (locked_) ::VirtualUnlock(units_, kBytes);
  ::VirtualFree(units_, 0, MEM_RELEASE);
}

void secure_wipe(void* bytes, std::size_t size) noexcept { ::SecureZeroMemory(bytes, size); }

}  // namespace mutefield::guard
