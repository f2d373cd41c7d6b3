// Prints the manifest a Windows program carries, as the loader finds it: the
// RT_MANIFEST resource with the id CREATEPROCESS_MANIFEST_RESOURCE_ID.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest PROGRAM.exe\n");
    return 2;
  }
  HMODULE program = ::LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (program == nullptr) {
    std::fprintf(stderr, "%s cannot be read (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  HRSRC found = ::FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  HGLOBAL loaded = found != nullptr ? ::LoadResource(program, found) : nullptr;
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    std::fprintf(stderr, "%s has no manifest (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  std::fwrite(bytes, 1, ::SizeofResource(program, found), stdout);
  ::FreeLibrary(program);
  return 0;
}
