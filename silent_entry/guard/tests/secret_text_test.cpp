// SecretText: edits keep the text and wipe what leaves it at once.

#include "guard/secret_text.h"
#include "own_process.h"

#include <QTest>

#include <string>

class SecretTextTest : public QObject {
  Q_OBJECT

 private slots:
  void replace_data();
  void replace();
  void locked_where_allowed();
};

void SecretTextTest::replace_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("at");
  QTest::addColumn<int>("removed");
  QTest::addColumn<QString>("inserted");
  QTest::addColumn<QString>("after");
  QTest::newRow("insert at the end") << "s3cr" << 4 << 0 << "et" << "s3cret";
  QTest::newRow("insert at the start") << "cret" << 0 << 0 << "s3" << "s3cret";
  QTest::newRow("insert inside") << "s3et" << 2 << 0 << "cr" << "s3cret";
  QTest::newRow("remove the end") << "s3cret" << 4 << 2 << "" << "s3cr";
  QTest::newRow("remove the start") << "s3cret" << 0 << 2 << "" << "cret";
  QTest::newRow("remove inside") << "s3cret" << 1 << 3 << "" << "set";
  QTest::newRow("remove all") << "s3cret" << 0 << 6 << "" << "";
  QTest::newRow("replace by shorter") << "s3cret" << 1 << 4 << "x" << "sxt";
  QTest::newRow("replace by longer") << "s3cret" << 2 << 1 << "xyz" << "s3xyzret";
}

void SecretTextTest::replace() {
  QFETCH(QString, before);
  QFETCH(int, at);
  QFETCH(int, removed);
  QFETCH(QString, inserted);
  QFETCH(QString, after);
  mutefield::guard::SecretText text;
  text.assign(std::u16string_view(reinterpret_cast<const char16_t*>(before.utf16()), before.size()));
  text.replace(at, removed, std::u16string_view(reinterpret_cast<const char16_t*>(inserted.utf16()), inserted.size()));
  const std::u16string_view units = text.units();
  QCOMPARE(QString::fromUtf16(units.data(), units.size()), after);
  // The units beyond the end, up to the old end, are zero: nothing is left.
  for (qsizetype k = after.size(); k < before.size(); ++k) QCOMPARE(int(units.data()[k]), 0);
}

void SecretTextTest::locked_where_allowed() {
  mutefield::guard::SecretText text;
  if (!tests::locking_guaranteed()) QSKIP("the system may refuse this user the locking");
  QVERIFY(text.locked());
}

int main(int argc, char* argv[]) {
  tests::log_to_standard_output();
  SecretTextTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "secret_text_test.moc"
