#include "secret_text.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace mutefield::guard {

namespace {

constexpr std::size_t kBytes = SecretText::kCapacity * sizeof(char16_t);

}  // namespace

SecretText::SecretText() {
  void* memory = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  units_ = static_cast<char16_t*>(memory);
  // Advice the kernel may not know (an old one) changes nothing of the
  // promise the dumpable flag already keeps, so its result is not needed.
  ::madvise(memory, kBytes, MADV_DONTDUMP);
  ::madvise(memory, kBytes, MADV_WIPEONFORK);
  locked_ = ::mlock(memory, kBytes) == 0;
}

SecretText::~SecretText() {
  secure_wipe(units_, size_ * sizeof(char16_t));
  if (locked_) ::munlock(units_, kBytes);
  ::munmap(units_, kBytes);
}

void secure_wipe(void* bytes, std::size_t size) noexcept { ::explicit_bzero(bytes, size); }

}  // namespace mutefield::guard
