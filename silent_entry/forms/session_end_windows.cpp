#include "session_end.h"

namespace mutefield::forms {

// Nothing to guard (session_end.h).
void guard_session_end() noexcept {}
void allow_session_end() noexcept {}

}  // namespace mutefield::forms
