#include "secret_text.h"

#include <cassert>
#include <cstring>

namespace mutefield::guard {

void SecretText::replace(std::size_t at, std::size_t removed, std::u16string_view inserted) noexcept {
  // Past these the copies below would write beyond the memory.
  assert(at + removed <= size_ && size_ - removed + inserted.size() <= kCapacity);
  const std::size_t tail = size_ - at - removed;
  const std::size_t new_size = size_ - removed + inserted.size();
  std::memmove(units_ + at + inserted.size(), units_ + at + removed, tail * sizeof(char16_t));
  if (!inserted.empty()) std::memcpy(units_ + at, inserted.data(), inserted.size() * sizeof(char16_t));
  if (new_size < size_) secure_wipe(units_ + new_size, (size_ - new_size) * sizeof(char16_t));
  size_ = new_size;
}

}  // namespace mutefield::guard
