// The heap wiping of forms/process_guard: a block that is freed, or left by
// realloc, keeps nothing of what it held. The test searches its own memory
// through /proc/self/mem, as another process would. The pattern it looks for
// is written only into the block under test; elsewhere the test keeps it
// masked, and it reads memory into a mapping of its own, which it skips.

#include "forms/process_guard.h"

#include <QByteArray>
#include <QTest>

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

namespace {

constexpr std::size_t kLength = 24;
constexpr unsigned char kMask = 0xA5;

class Pattern {
 public:
  explicit Pattern(unsigned seed) {
    std::mt19937 random(seed);
    for (unsigned char& b : masked_) b = static_cast<unsigned char>(random()) ^ kMask;
  }
  unsigned char at(std::size_t k) const { return masked_[k] ^ kMask; }
  void write(void* block) const {
    for (std::size_t k = 0; k < kLength; ++k) static_cast<unsigned char*>(block)[k] = at(k);
  }

 private:
  std::array<unsigned char, kLength> masked_{};
};

// Places in the process's writable memory that hold the pattern. It takes
// no heap memory itself, which would reuse the freed blocks under test.
int copies_in_memory(const Pattern& pattern) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  constexpr std::size_t kMapsSize = std::size_t{1} << 18;
  constexpr std::size_t kResidency = std::size_t{1} << 20;  // pages: regions up to 4 GiB
  const std::size_t size = kChunk + kMapsSize + kResidency;
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return -1;
  auto* buffer = static_cast<unsigned char*>(mapped);
  char* maps = static_cast<char*>(mapped) + kChunk;
  auto* residency = static_cast<unsigned char*>(mapped) + kChunk + kMapsSize;
  const int maps_file = open("/proc/self/maps", O_RDONLY);
  std::size_t maps_length = 0;
  for (ssize_t n; (n = read(maps_file, maps + maps_length, kMapsSize - 1 - maps_length)) > 0;)
    maps_length += static_cast<std::size_t>(n);
  close(maps_file);
  maps[maps_length] = '\0';

  const int mem = open("/proc/self/mem", O_RDONLY);
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  int copies = 0;
  const auto search = [&](std::uintptr_t from, std::uintptr_t to) {
    // Chunks overlap by a pattern's length less one, so none is cut in two.
    for (std::uintptr_t at = from; at < to; at += kChunk - (kLength - 1)) {
      const ssize_t n = pread(mem, buffer, std::min<std::uintptr_t>(kChunk, to - at), static_cast<off_t>(at));
      for (ssize_t i = 0; i + static_cast<ssize_t>(kLength) <= n; ++i) {
        std::size_t k = 0;
        while (k < kLength && buffer[i + static_cast<ssize_t>(k)] == pattern.at(k)) ++k;
        if (k == kLength) ++copies;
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
    if (mincore(reinterpret_cast<void*>(start), end - start, residency) != 0) {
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
  close(mem);
  explicit_bzero(buffer, kChunk);
  munmap(mapped, size);
  return copies;
}

// Keeps the compiler from dropping a block it sees written and freed unread.
void escape(void* block) { asm volatile("" : : "r"(block) : "memory"); }

// The allocator writes its own links into the first 16 bytes of a free
// block, which would hide the pattern there with or without wiping.
constexpr std::size_t kPastLinks = 16;

// Puts the pattern into heap memory and lets it go; returns nothing, or what
// still holds the pattern on purpose.
using Scenario = std::function<void*(const Pattern&)>;

}  // namespace

Q_DECLARE_METATYPE(Scenario)

class HeapWipeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { forms::guard_process(); }
  void freed_blocks_keep_nothing_data();
  void freed_blocks_keep_nothing();
};

void HeapWipeTest::freed_blocks_keep_nothing_data() {
  QTest::addColumn<Scenario>("scenario");
  QTest::addColumn<int>("copies");
  const auto freed = [](std::size_t size) {
    return Scenario([size](const Pattern& p) -> void* {
      auto* block = static_cast<char*>(std::malloc(size));
      p.write(block + kPastLinks);
      escape(block);
      std::free(block);
      return nullptr;
    });
  };
  QTest::newRow("small block (glibc's per-thread cache)") << freed(40) << 0;
  QTest::newRow("medium block") << freed(3000) << 0;
  QTest::newRow("large block (a mapping of its own)") << freed(1 << 20) << 0;
  QTest::newRow("delete[]") << Scenario([](const Pattern& p) -> void* {
    auto* block = new char[100];
    p.write(block + kPastLinks);
    escape(block);
    delete[] block;
    return nullptr;
  }) << 0;
  // The moved block holds the pattern; the one it left must not.
  QTest::newRow("realloc to grow") << Scenario([](const Pattern& p) -> void* {
    auto* block = static_cast<char*>(std::malloc(40));
    p.write(block + kPastLinks);
    escape(block);
    return std::realloc(block, 40000);
  }) << 1;
  QTest::newRow("realloc to shrink, the pattern beyond") << Scenario([](const Pattern& p) -> void* {
    auto* block = static_cast<char*>(std::malloc(4000));
    p.write(block + 3000);
    escape(block);
    return std::realloc(block, 100);
  }) << 0;
  QTest::newRow("QByteArray growing") << Scenario([](const Pattern& p) -> void* {
    auto* bytes = new QByteArray(static_cast<qsizetype>(kLength), '\0');
    p.write(bytes->data());
    for (int i = 0; i < 20; ++i) bytes->append(QByteArray(1000, 'x'));
    return bytes;
  }) << 1;
}

void HeapWipeTest::freed_blocks_keep_nothing() {
  QFETCH(Scenario, scenario);
  QFETCH(int, copies);
  static unsigned seed = 1;
  const Pattern pattern(seed++);
  QCOMPARE(copies_in_memory(pattern), 0);
  void* kept = scenario(pattern);
  QCOMPARE(copies_in_memory(pattern), copies);
  if (QTest::currentDataTag() == QByteArray("QByteArray growing"))
    delete static_cast<QByteArray*>(kept);
  else
    std::free(kept);
  QCOMPARE(copies_in_memory(pattern), 0);
}

QTEST_APPLESS_MAIN(HeapWipeTest)

#include "heap_wipe_test.moc"
