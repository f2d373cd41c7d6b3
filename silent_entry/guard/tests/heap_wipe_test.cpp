// The heap wiping of guard/process_guard: a block that is freed, or left by
// realloc, keeps nothing of what it held, whichever way the program lets it
// go: the C and C++ run-time's here, the system's own (system_frees.h) on
// the platforms that have them. The test searches its own memory as another
// process would (own_process.h). The pattern it looks for is written only
// into the block under test; elsewhere the test keeps it masked
// (heap_rows.h).

#include "guard/process_guard.h"
#include "heap_rows.h"
#include "own_process.h"
#include "system_frees.h"

#include <QByteArray>
#include <QTest>

#include <cstdlib>

namespace {

using tests::HeapRow;
using tests::kPastLinks;
using tests::Pattern;
using tests::Release;
using tests::Scenario;

int copies_in_memory(const Pattern& pattern) {
  return tests::copies_in_own_memory(pattern.masked(), Pattern::kLength, Pattern::kMask);
}

// A block of the C run-time's heap that realloc resizes from `from` to `to`
// bytes, the pattern at `at`. What it returns is freed after the search.
Scenario reallocated(std::size_t from, std::size_t to, std::size_t at) {
  return [from, to, at](const Pattern& p) -> Release {
    auto* block = static_cast<char*>(std::malloc(from));
    p.write(block + at);
    tests::escape(block);
    void* resized = std::realloc(block, to);
    return [resized] { std::free(resized); };
  };
}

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
    return Scenario([size](const Pattern& p) -> Release {
      auto* block = static_cast<char*>(std::malloc(size));
      p.write(block + kPastLinks);
      tests::escape(block);
      std::free(block);
      return {};
    });
  };
  // No large block: one big enough for a mapping of its own goes back to the
  // system whole when freed, so nothing of it is left to find, wiped or not.
  QTest::newRow("small block (kept in the allocator's cache)") << freed(40) << 0;
  QTest::newRow("medium block") << freed(3000) << 0;
  QTest::newRow("delete[]") << Scenario([](const Pattern& p) -> Release {
    auto* block = new char[100];
    p.write(block + kPastLinks);
    tests::escape(block);
    delete[] block;
    return {};
  }) << 0;
  // The moved block holds the pattern; the one it left must not.
  QTest::newRow("realloc to grow") << reallocated(40, 40000, kPastLinks) << 1;
  QTest::newRow("realloc to shrink, the pattern beyond") << reallocated(4000, 100, 3000) << 0;
  QTest::newRow("QByteArray growing") << Scenario([](const Pattern& p) -> Release {
    auto* bytes = new QByteArray(static_cast<qsizetype>(Pattern::kLength), '\0');
    p.write(bytes->data());
    for (int i = 0; i < 20; ++i) bytes->append(QByteArray(1000, 'x'));
    return [bytes] { delete bytes; };
  }) << 1;
  for (const HeapRow& row : tests::system_free_rows()) QTest::newRow(row.name) << row.scenario << row.copies;
}

void HeapWipeTest::freed_blocks_keep_nothing() {
  QFETCH(Scenario, scenario);
  QFETCH(int, copies);
  static unsigned seed = 1;
  const Pattern pattern(seed++);
  QCOMPARE(copies_in_memory(pattern), 0);
  const Release release = scenario(pattern);
  QCOMPARE(copies_in_memory(pattern), copies);
  if (release) release();
  QCOMPARE(copies_in_memory(pattern), 0);
}

int main(int argc, char* argv[]) {
  tests::log_to_standard_output();
  HeapWipeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "heap_wipe_test.moc"
