// What the end-to-end tests' preloads share: killing the display server
// (the X server or the compositor) at the moment a preload chose, and
// waiting until it is gone, so that what the program does next meets a
// connection whose other end has closed.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace server_killer {

// Whether process pid has ended (is gone or a zombie): its sockets are closed.
inline bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field; ++i) {}
  return !stat || field == "Z";
}

// Kills the process that the environment variable names, if it names one,
// and waits up to 5 s for it to end.
inline void kill_named_by(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return;
  const auto pid = static_cast<pid_t>(std::atol(text));
  kill(pid, SIGKILL);
  for (int i = 0; i < 200 && !ended(pid); ++i) usleep(25000);
}

}  // namespace server_killer
