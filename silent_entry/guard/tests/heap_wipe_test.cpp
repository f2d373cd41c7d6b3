// The heap wiping of guard/process_guard: a block that is freed, or left by
// realloc, keeps nothing of what it held. The test searches its own memory
// as another process would (own_process.h). The pattern it looks for is
// written only into the block under test; elsewhere the test keeps it
// masked.

#include "guard/process_guard.h"
#include "own_process.h"

#include <QByteArray>
#include <QTest>

#include <array>
#include <cstdint>
#include <cstdlib>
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
  const unsigned char* masked() const { return masked_.data(); }
  void write(void* block) const {
    for (std::size_t k = 0; k < kLength; ++k) static_cast<unsigned char*>(block)[k] = at(k);
  }

 private:
  std::array<unsigned char, kLength> masked_{};
};

int copies_in_memory(const Pattern& pattern) {
  return tests::copies_in_own_memory(pattern.masked(), kLength, kMask);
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
  // Every protection applied: the wiping tested below is the guard's.
  void initTestCase() {
    const mutefield::guard::GuardReport report = mutefield::guard::guard_process();
    for (const std::string& line : report.refusals()) qWarning("%s", line.c_str());
    QVERIFY(report.all_applied());
  }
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
  // No large block: one big enough for a mapping of its own goes back to the
  // system whole when freed, so nothing of it is left to find, wiped or not.
  QTest::newRow("small block (kept in the allocator's cache)") << freed(40) << 0;
  QTest::newRow("medium block") << freed(3000) << 0;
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

int main(int argc, char* argv[]) {
  tests::log_to_standard_output();
  HeapWipeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "heap_wipe_test.moc"
