// Prints the version resource of a Windows program as Explorer's Properties
// reads it (GetFileVersionInfo, VerQueryValue): the fixed file and product
// versions and the strings of the first translation, one "key=value" a line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: version_info PROGRAM.exe\n");
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(argv[1], &ignored);
  if (size == 0) {
    std::fprintf(stderr, "%s: no version resource (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  std::vector<char> data(size);
  if (!::GetFileVersionInfoA(argv[1], 0, size, data.data())) {
    std::fprintf(stderr, "GetFileVersionInfoA failed (error %lu)\n", ::GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed->dwSignature != VS_FFI_SIGNATURE) {
    std::fprintf(stderr, "no fixed file information\n");
    return 1;
  }
  const auto print_version = [](const char* name, DWORD most, DWORD least) {
    std::printf("%s#=%u.%u.%u.%u\n", name, unsigned{HIWORD(most)}, unsigned{LOWORD(most)}, unsigned{HIWORD(least)},
                unsigned{LOWORD(least)});
  };
  print_version("FileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  print_version("ProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);

  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  if (!::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
      length < sizeof(Translation)) {
    std::fprintf(stderr, "no translation table\n");
    return 1;
  }
  char block[64];
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation->language, translation->code_page);
  for (const char* key : {"ProductName", "FileDescription", "FileVersion", "ProductVersion", "OriginalFilename"}) {
    char* value = nullptr;
    const std::string path = std::string(block) + key;
    if (::VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && length > 0)
      std::printf("%s=%s\n", key, value);
    else
      std::printf("%s is missing\n", key);
  }
  return 0;
}
