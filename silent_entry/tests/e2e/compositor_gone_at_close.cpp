// Preloaded into Mutefield by the end-to-end test on Wayland: when the
// program is told to quit (its window closed), the compositor is killed
// first, so that what Qt still sends and reads while the program ends meets
// a connection that is gone. KILL_COMPOSITOR_PID names the compositor's
// process.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Whether process pid has ended (is gone or a zombie): its sockets are closed.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field; ++i) {}
  return !stat || field == "Z";
}

}  // namespace

// QCoreApplication::exit(int), by its mangled name: the probe needs no Qt
// headers to stand in for it.
extern "C" void _ZN16QCoreApplication4exitEi(int code) {
  using Exit = void (*)(int);
  static const auto real = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "_ZN16QCoreApplication4exitEi"));
  if (const char* text = std::getenv("KILL_COMPOSITOR_PID")) {
    const auto pid = static_cast<pid_t>(std::atol(text));
    kill(pid, SIGKILL);
    for (int i = 0; i < 200 && !ended(pid); ++i) usleep(25000);
  }
  real(code);
}
