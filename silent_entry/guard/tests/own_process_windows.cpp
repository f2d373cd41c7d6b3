#include "own_process.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tests {

namespace {

constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

}  // namespace

const char* own_module_base() { return reinterpret_cast<const char*>(::GetModuleHandleW(nullptr)); }

bool in_own_code(const void* address) {
  MEMORY_BASIC_INFORMATION region{};
  return ::VirtualQuery(address, &region, sizeof region) == sizeof region &&
         region.AllocationBase == ::GetModuleHandleW(nullptr) && region.State == MEM_COMMIT &&
         (region.Protect & kExecutable) != 0;
}

int copies_in_own_memory(const unsigned char* masked, std::size_t length, unsigned char mask) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  auto* buffer = static_cast<unsigned char*>(::VirtualAlloc(nullptr, kChunk, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (buffer == nullptr) return -1;
  int copies = 0;
  // Read with ReadProcessMemory, as another process would, region by region
  // of the committed, writable memory (a guard page would fault when read).
  const auto search = [&](std::uintptr_t from, std::uintptr_t to) {
    // Chunks overlap by a pattern's length less one, so none is cut in two.
    for (std::uintptr_t at = from; at < to; at += kChunk - (length - 1)) {
      SIZE_T n = 0;
      const std::size_t wanted = std::min<std::uintptr_t>(kChunk, to - at);
      if (!::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(at), buffer, wanted, &n)) n = 0;
      for (std::size_t i = 0; i + length <= n; ++i) {
        std::size_t k = 0;
        while (k < length && buffer[i + k] == (masked[k] ^ mask)) ++k;
        if (k == length) ++copies;
      }
      if (at + kChunk >= to) break;
    }
  };
  MEMORY_BASIC_INFORMATION region{};
  for (std::uintptr_t at = 0; ::VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == sizeof region;
       at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
    const auto start = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    if (region.State == MEM_COMMIT && (region.Protect & kWritable) != 0 && (region.Protect & PAGE_GUARD) == 0 &&
        region.AllocationBase != buffer)
      search(start, start + region.RegionSize);
  }
  ::SecureZeroMemory(buffer, kChunk);
  ::VirtualFree(buffer, 0, MEM_RELEASE);
  return copies;
}

void log_to_standard_output() { ::_putenv("QT_FORCE_STDERR_LOGGING=1"); }

bool locking_guaranteed() { return true; }

}  // namespace tests
