// Loads each DLL named on the command line as a careless program would: by
// name alone, with the system's ordinary search, the program's folder
// first. The planting test's control: beside it, every planted DLL must be
// the one loaded, or the test could not see a load of it at all.
#include <windows.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  int failed = 0;
  for (int k = 1; k < argc; ++k) {
    if (::LoadLibraryA(argv[k]) == nullptr) {
      std::fprintf(stderr, "%s: not loaded (error %lu)\n", argv[k], ::GetLastError());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
