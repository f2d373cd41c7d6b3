#include "system_frees.h"

#include <windows.h>

#include <stdexcept>

namespace tests {

namespace {

// A block of the process heap, or of a heap of its own, let go by HeapFree.
Scenario heap_freed(SIZE_T size, bool own_heap) {
  return [size, own_heap](const Pattern& p) -> Release {
    const HANDLE heap = own_heap ? ::HeapCreate(0, 0, 0) : ::GetProcessHeap();
    if (heap == nullptr) throw std::runtime_error("HeapCreate failed");
    auto* block = static_cast<char*>(::HeapAlloc(heap, 0, size));
    if (block == nullptr) throw std::runtime_error("HeapAlloc failed");
    p.write(block + kPastLinks);
    escape(block);
    ::HeapFree(heap, 0, block);
    // The heap goes after the search: destroying it returns its memory to
    // the system, wiped or not.
    if (!own_heap) return {};
    return [heap] { ::HeapDestroy(heap); };
  };
}

// A block of the process heap that HeapReAlloc resizes from `from` to `to`
// bytes, the pattern at `at`. What it returns is freed after the search.
Scenario heap_resized(SIZE_T from, SIZE_T to, SIZE_T at) {
  return [from, to, at](const Pattern& p) -> Release {
    const HANDLE heap = ::GetProcessHeap();
    auto* block = static_cast<char*>(::HeapAlloc(heap, 0, from));
    if (block == nullptr) throw std::runtime_error("HeapAlloc failed");
    p.write(block + at);
    escape(block);
    void* resized = ::HeapReAlloc(heap, 0, block, to);
    if (resized == nullptr) throw std::runtime_error("HeapReAlloc failed");
    return [heap, resized] { ::HeapFree(heap, 0, resized); };
  };
}

// Global or local memory, fixed or movable (then reached through a lock
// only), let go by GlobalFree or LocalFree.
template <HGLOBAL (WINAPI* alloc)(UINT, SIZE_T), LPVOID (WINAPI* lock)(HGLOBAL), BOOL (WINAPI* unlock)(HGLOBAL),
          HGLOBAL (WINAPI* release)(HGLOBAL)>
Scenario handle_freed(UINT flags, SIZE_T size) {
  return [flags, size](const Pattern& p) -> Release {
    const HGLOBAL memory = alloc(flags, size);
    if (memory == nullptr) throw std::runtime_error("GlobalAlloc or LocalAlloc failed");
    auto* bytes = static_cast<char*>(lock(memory));
    if (bytes == nullptr) throw std::runtime_error("GlobalLock or LocalLock failed");
    p.write(bytes + kPastLinks);
    escape(bytes);
    unlock(memory);
    release(memory);
    return {};
  };
}

constexpr auto global_freed = handle_freed<::GlobalAlloc, ::GlobalLock, ::GlobalUnlock, ::GlobalFree>;
constexpr auto local_freed = handle_freed<::LocalAlloc, ::LocalLock, ::LocalUnlock, ::LocalFree>;

}  // namespace

std::vector<HeapRow> system_free_rows() {
  // No large block, as for free: one big enough for a mapping of its own
  // goes back to the system whole. The pattern ends short of a small block's
  // end, whose last bytes the heap takes for itself too: in a block of 40,
  // Wine 8 overwrote it, wiped or not.
  return {
      {"HeapFree, small block", heap_freed(64, false), 0},
      {"HeapFree, medium block", heap_freed(3000, false), 0},
      {"HeapFree, a heap of its own", heap_freed(3000, true), 0},
      // The moved block holds the pattern; the one it left must not.
      {"HeapReAlloc to grow", heap_resized(40, 40000, kPastLinks), 1},
      {"HeapReAlloc to shrink, the pattern beyond", heap_resized(4000, 100, 3000), 0},
      {"GlobalFree, fixed", global_freed(GMEM_FIXED, 100), 0},
      {"GlobalFree, movable", global_freed(GMEM_MOVEABLE, 100), 0},
      {"LocalFree, fixed", local_freed(LMEM_FIXED, 100), 0},
      {"LocalFree, movable", local_freed(LMEM_MOVEABLE, 100), 0},
  };
}

}  // namespace tests
