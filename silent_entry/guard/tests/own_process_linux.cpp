#include "own_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tests {

namespace {

// The lines of /proc/self/maps that map the program's own file.
template <class Visit>
void for_each_own_mapping(Visit visit) {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = '\0';
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return;
  char line[8192];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    std::uintptr_t start = 0, end = 0;
    char permissions[5] = {};
    int path_at = 0;
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, permissions, &path_at) < 3 || path_at == 0)
      continue;
    std::string path(line + path_at);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    if (path == exe) visit(start, end, permissions[2] == 'x');
  }
  std::fclose(maps);
}

}  // namespace

const char* own_module_base() {
  std::uintptr_t lowest = UINTPTR_MAX;
  for_each_own_mapping([&](std::uintptr_t start, std::uintptr_t, bool) { lowest = std::min(lowest, start); });
  return lowest == UINTPTR_MAX ? nullptr : reinterpret_cast<const char*>(lowest);
}

bool in_own_code(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool found = false;
  for_each_own_mapping([&](std::uintptr_t start, std::uintptr_t end, bool executable) {
    if (executable && start <= at && at < end) found = true;
  });
  return found;
}

int copies_in_own_memory(const unsigned char* masked, std::size_t length, unsigned char mask) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  constexpr std::size_t kMapsSize = std::size_t{1} << 18;
  constexpr std::size_t kResidency = std::size_t{1} << 20;  // pages: regions up to 4 GiB
  const std::size_t size = kChunk + kMapsSize + kResidency;
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return -1;
  auto* buffer = static_cast<unsigned char*>(mapped);
  char* maps = static_cast<char*>(mapped) + kChunk;
  auto* residency = static_cast<unsigned char*>(mapped) + kChunk + kMapsSize;
  const int maps_file = ::open("/proc/self/maps", O_RDONLY);
  std::size_t maps_length = 0;
  for (ssize_t n; (n = ::read(maps_file, maps + maps_length, kMapsSize - 1 - maps_length)) > 0;)
    maps_length += static_cast<std::size_t>(n);
  ::close(maps_file);
  maps[maps_length] = '\0';

  // Read through /proc/self/mem, as another process would.
  const int mem = ::open("/proc/self/mem", O_RDONLY);
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  int copies = 0;
  const auto search = [&](std::uintptr_t from, std::uintptr_t to) {
    // Chunks overlap by a pattern's length less one, so none is cut in two.
    for (std::uintptr_t at = from; at < to; at += kChunk - (length - 1)) {
      const ssize_t n = ::pread(mem, buffer, std::min<std::uintptr_t>(kChunk, to - at), static_cast<off_t>(at));
      for (ssize_t i = 0; i + static_cast<ssize_t>(length) <= n; ++i) {
        std::size_t k = 0;
        while (k < length && buffer[i + static_cast<ssize_t>(k)] == (masked[k] ^ mask)) ++k;
        if (k == length) ++copies;
      }
      if (at + kChunk >= to) break;
    }
  };
  for (char* line = maps; *line != '\0';) {
    char* next = std::strchr(line, '\n');
    next = next != nullptr ? next + 1 : line + std::strlen(line);
    char* rest = nullptr;
    const std::uintptr_t start = std::strtoull(line, &rest, 16);
    const std::uintptr_t end = std::strtoull(rest + 1, &rest, 16);
    const bool writable = rest[1] == 'r' && rest[2] == 'w';
    line = next;
    if (!writable || start == reinterpret_cast<std::uintptr_t>(mapped) || (end - start) / page > kResidency)
      continue;
    // Only the pages in memory: the others hold nothing, and a sanitizer's
    // large regions would take long to read whole.
    if (::mincore(reinterpret_cast<void*>(start), end - start, residency) != 0) {
      search(start, end);
      continue;
    }
    std::uintptr_t run = 0;
    bool in_run = false;
    for (std::uintptr_t k = 0; k <= (end - start) / page; ++k) {
      const bool resident = k < (end - start) / page && (residency[k] & 1) != 0;
      if (resident && !in_run) run = start + k * page;
      if (!resident && in_run) search(run, start + k * page);
      in_run = resident;
    }
  }
  ::close(mem);
  ::explicit_bzero(buffer, kChunk);
  ::munmap(mapped, size);
  return copies;
}

void log_to_standard_output() {}

bool locking_guaranteed() { return ::geteuid() == 0; }

}  // namespace tests
