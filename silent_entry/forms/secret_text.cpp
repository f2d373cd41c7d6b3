#include "secret_text.h"

#include <sys/mman.h>

#include <cassert>
#include <cstring>
#include <new>

namespace forms {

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
  ::explicit_bzero(units_, size_ * sizeof(char16_t));
  if (locked_) ::munlock(units_, kBytes);
  ::munmap(units_, kBytes);
}

void SecretText::replace(std::size_t at, std::size_t removed, std::u16string_view inserted) noexcept {
  // Past these the copies below would write beyond the mapping.
  assert(at + removed <= size_ && size_ - removed + inserted.size() <= kCapacity);
  const std::size_t tail = size_ - at - removed;
  const std::size_t new_size = size_ - removed + inserted.size();
  std::memmove(units_ + at + inserted.size(), units_ + at + removed, tail * sizeof(char16_t));
  if (!inserted.empty()) std::memcpy(units_ + at, inserted.data(), inserted.size() * sizeof(char16_t));
  if (new_size < size_) ::explicit_bzero(units_ + new_size, (size_ - new_size) * sizeof(char16_t));
  size_ = new_size;
}

}  // namespace forms
