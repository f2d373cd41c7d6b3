#pragma once
// What the process does so that a text typed into it stays inside it and is
// gone once released. Internal to the layer.
//
// - The process is not dumpable: no core file is written, and other processes
//   of the same user can neither attach to it nor read its memory
//   (/proc/PID/mem belongs to root).
// - Every block of heap memory is wiped when it is freed or moved by realloc,
//   so a text that was in one (a key event's text, a pasted text, a string
//   made of the field's text) is gone, not just unreferenced. glibc's
//   M_PERTURB is no substitute: blocks kept in its per-thread cache are not
//   overwritten. In a build with AddressSanitizer, its own allocator does the
//   same on its option free_fill_byte.
// The memory the field's text lives in is SecretText's (secret_text.h).

namespace forms {

// Makes the process not dumpable. Refusals are not errors: the program goes
// on. The heap wiping needs no call; it is part of every program linked
// with this file, which guard_process brings in.
void guard_process() noexcept;

}  // namespace forms
