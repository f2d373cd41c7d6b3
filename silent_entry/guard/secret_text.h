#pragma once
// SecretText: UTF-16 text kept where ordinary strings are not. What the form
// layer's hidden field keeps its text in.
//
// Its one block of memory is made for the longest text Qt's line edit takes,
// so it never grows and never leaves an older copy behind. The block is a
// mapping of its own, committed at once, and locked out of swap when the
// system allows (a refusal, such as a low RLIMIT_MEMLOCK or a small working
// set, only means it is not locked). It is left out of crash reports: core
// dumps on Linux, Windows Error Reporting's dumps on Windows; and out of
// children made by fork. Units that leave the text are wiped at once; the
// rest when the object is destroyed.

#include <cstddef>
#include <string_view>

namespace mutefield::guard {

// Overwrites size bytes at bytes with zeros, in a way the compiler may not
// leave out because the memory is not read again.
void secure_wipe(void* bytes, std::size_t size) noexcept;

class SecretText {
 public:
  // The default maximum length of QLineEdit, in UTF-16 units.
  static constexpr std::size_t kCapacity = 32767;

  // Makes the memory. Throws std::bad_alloc when the system has none.
  SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText();

  std::u16string_view units() const noexcept { return {units_, size_}; }
  std::size_t size() const noexcept { return size_; }
  // Whether the memory is locked out of swap.
  bool locked() const noexcept { return locked_; }

  // Replaces the removed units from at on by inserted. Requires
  // at + removed <= size() and a result of at most kCapacity units.
  void replace(std::size_t at, std::size_t removed, std::u16string_view inserted) noexcept;
  void assign(std::u16string_view text) noexcept { replace(0, size_, text); }
  void clear() noexcept { replace(0, size_, {}); }

 private:
  char16_t* units_;
  std::size_t size_ = 0;
  bool locked_ = false;
};

}  // namespace mutefield::guard
