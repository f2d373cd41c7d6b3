#pragma once
// What the process does so that a text typed into it stays inside it and is
// gone once released. Needs no Qt; the form layer calls it first thing.
//
// - Other processes are kept out of its memory. Linux: the process is not
//   dumpable, so other processes of the same user can neither attach to it
//   nor read its memory (/proc/PID/mem belongs to root). Windows: the
//   process's access list grants the system everything and every other
//   process, the owner's included, only to wait for it, ask its name,
//   state and information, read the access list and end it: no reading or writing of its
//   memory, no threads started in it, no handles taken out of it. The
//   owner's implicit right to change the list is taken away with it, so the
//   user's own programs cannot give themselves more; an administrator with
//   the debug privilege still can, as on any Windows process.
// - No crash dump holds the text. Linux: not dumpable means no core file.
//   Windows: a crash ends the process on the spot, before Windows Error
//   Reporting could write a dump, and the hidden text's memory is excluded
//   from the reports Windows makes on its own, such as of a hung window
//   (secret_text.h).
// - Every block the program, Qt and the C++ run-time free is wiped first, and
//   so is every block realloc leaves, so a text that was in one (a key
//   event's text, a pasted text, a string made of the field's text) is gone,
//   not just unreferenced. Linux: free and realloc are replaced for the
//   whole process; glibc's M_PERTURB is no substitute, blocks kept in its
//   per-thread cache are not overwritten; with AddressSanitizer its own
//   allocator does the same on its option free_fill_byte. Windows: the whole
//   program is linked statically, so every call of the C run-time's free and
//   realloc, and of the system's heap, global and local memory frees, goes
//   through the program's one import table; guard_process points those
//   entries at wiping versions. Left outside: memory that system libraries
//   free themselves (a clipboard transfer's buffer released by OLE, say) and
//   the C run-time's frees inside its own functions.
// - Windows: every DLL loaded by name after the guard, and every DLL those
//   import, comes from the system folder, never from beside the program
//   (where a download can have left one of the same name). What is loaded
//   before it is the program's imports: only KnownDLLs, which Windows always
//   takes from there; the others are loaded on first use, from there too.
// The memory the field's text lives in is SecretText's (secret_text.h).
// What the system refuses is reported, never passed over in silence: a user
// who reads it knows the text is kept with less than this.

#include <string>
#include <string_view>
#include <vector>

namespace mutefield::guard {

// One of the protections above, as the system took it. When refused,
// `error` is the system's error code (errno on Linux, GetLastError() on
// Windows; 0 when the refusal is no failed call) and `reason` says which
// call failed and why, with the system's text.
struct Protection {
  std::string_view name;
  bool applied = true;
  unsigned long error = 0;
  std::string reason;
};

inline Protection applied(std::string_view name) { return {name, true, 0, {}}; }

// What guard_process achieved, one entry per protection, in the order tried.
struct GuardReport {
  std::vector<Protection> protections;

  bool all_applied() const noexcept;
  // One line per refused protection, with its reason; none when all were
  // applied.
  std::vector<std::string> refusals() const;
};

// Applies the above and says what it achieved; a second call applies
// nothing again and returns the first call's report. Call once, first
// thing, before anything is typed. A refusal leaves the process running
// without that protection (it has no window yet to say so in): the caller
// reports it (report_refusals).
GuardReport guard_process();

// Writes each refusal of the report to standard error and, on Windows, to
// the debugger's output. No throw.
void report_refusals(const GuardReport& report) noexcept;

// "<call> failed with error <error> (<the system's text for it>)".
std::string failed_call(std::string_view call, unsigned long error);

}  // namespace mutefield::guard
