// The error reports: the last-resort text, the loop's message box, and the
// loop going on after an error.

#include "app/main_form.h"
#include "forms/errors.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>

#include <dlfcn.h>

#include <stdexcept>

namespace {

forms::TApplication* application = nullptr;

// The start of this test program in memory.
const char* module_base() {
  Dl_info info{};
  return ::dladdr(reinterpret_cast<const void*>(&module_base), &info) != 0
             ? static_cast<const char*>(info.dli_fbase)
             : nullptr;
}

// Accepts the next modal box and records what it said.
struct BoxWatcher {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int seen = 0;

  void arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        arm();
        return;
      }
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      ++seen;
      box->accept();
    });
  }
};

}  // namespace

class ErrorsTest : public QObject {
  Q_OBJECT

 private slots:
  void last_resort_text_data();
  void last_resort_text();
  void last_resort_address_is_module_relative();
  void loop_full_stop_data();
  void loop_full_stop();
  void facts_of_foreign_errors();
};

// Ends the application, so main runs it after ErrorsTest.
class LoopTest : public QObject {
  Q_OBJECT

 private slots:
  void loop_shows_error_and_goes_on();
};

void ErrorsTest::last_resort_text_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<quintptr>("offset");
  QTest::addColumn<QString>("text");
  QTest::newRow("adds a full stop")
      << "Resource TForm1 not found" << quintptr{0}
      << "Exception EResNotFound in module mutefield_errors_test at 0000000000000000.\r\n"
         "Resource TForm1 not found.\r\n";
  QTest::newRow("keeps one") << "Done." << quintptr{0}
                             << "Exception EResNotFound in module mutefield_errors_test at 0000000000000000.\r\n"
                                "Done.\r\n";
  QTest::newRow("empty stays empty")
      << "" << quintptr{0} << "Exception EResNotFound in module mutefield_errors_test at 0000000000000000.\r\n\r\n";
  // Unlike the loop's rule, anything but a full stop gets one.
  QTest::newRow("after a comma") << "a," << quintptr{0}
                                 << "Exception EResNotFound in module mutefield_errors_test at 0000000000000000.\r\n"
                                    "a,.\r\n";
  QTest::newRow("after a space") << "a " << quintptr{0}
                                 << "Exception EResNotFound in module mutefield_errors_test at 0000000000000000.\r\n"
                                    "a .\r\n";
  // Upper-case hex, zero-padded to the pointer's 16 digits.
  QTest::newRow("address in the module")
      << "x" << quintptr{0x1A2B}
      << "Exception EResNotFound in module mutefield_errors_test at 0000000000001A2B.\r\nx.\r\n";
}

void ErrorsTest::last_resort_text() {
  QFETCH(QString, message);
  QFETCH(quintptr, offset);
  QFETCH(QString, text);
  QVERIFY(module_base() != nullptr);
  const void* raised_at = offset == 0 ? nullptr : module_base() + offset;
  const forms::ErrorFacts facts{"EResNotFound", message.toStdString(), raised_at};
  QCOMPARE(QString::fromStdString(forms::last_resort_text(facts)), text);
}

void ErrorsTest::last_resort_address_is_module_relative() {
  const void* raised_at = nullptr;
  try {
    forms::find_layout("TNowhere");
  } catch (const forms::EResNotFound& e) {
    raised_at = e.raised_at();
    QCOMPARE(e.message(), std::string("Resource TNowhere not found"));
    QCOMPARE(e.class_name(), "EResNotFound");
  }
  QVERIFY(raised_at != nullptr);
  const forms::ModulePlace place = forms::module_place(raised_at);
  QCOMPARE(place.module_name, std::string("mutefield_errors_test"));
  // The program is mapped from its file; its lowest mapping is the module's
  // start, and the raising code lies in an executable mapping of it.
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  QFile maps(QStringLiteral("/proc/self/maps"));
  QVERIFY(maps.open(QIODevice::ReadOnly | QIODevice::Text));
  std::uintptr_t module_start = UINTPTR_MAX;
  bool in_code = false;
  const auto at = reinterpret_cast<std::uintptr_t>(raised_at);
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || QString::fromLocal8Bit(fields[5]) != exe) continue;
    const QList<QByteArray> range = fields[0].split('-');
    const auto start = static_cast<std::uintptr_t>(range[0].toULongLong(nullptr, 16));
    const auto end = static_cast<std::uintptr_t>(range[1].toULongLong(nullptr, 16));
    module_start = std::min(module_start, start);
    if (fields[1].contains('x') && start <= at && at < end) in_code = true;
  }
  QVERIFY(in_code);
  QCOMPARE(place.offset, at - module_start);
}

void ErrorsTest::loop_full_stop_data() {
  QTest::addColumn<QByteArray>("message");
  QTest::addColumn<QByteArray>("shown");
  QTest::newRow("letter") << QByteArray("Invalid") << QByteArray("Invalid.");
  QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
  QTest::newRow("empty") << QByteArray("") << QByteArray("");
  // Characters before '.' in character order get none.
  QTest::newRow("comma") << QByteArray("a,") << QByteArray("a,");
  QTest::newRow("space") << QByteArray("a ") << QByteArray("a ");
  QTest::newRow("slash") << QByteArray("a/") << QByteArray("a/.");
  QTest::newRow("UTF-8 letter") << QByteArray("ошибка") << QByteArray("ошибка.");
}

void ErrorsTest::loop_full_stop() {
  QFETCH(QByteArray, message);
  QFETCH(QByteArray, shown);
  QCOMPARE(QByteArray::fromStdString(forms::with_loop_full_stop(message.toStdString())), shown);
}

void ErrorsTest::facts_of_foreign_errors() {
  const forms::ErrorFacts facts = forms::error_facts(std::make_exception_ptr(std::out_of_range("index")));
  QCOMPARE(facts.class_name, std::string("std::out_of_range"));
  QCOMPARE(facts.message, std::string("index"));
  QVERIFY(facts.raised_at == nullptr);
}

// Makes Form1 the main window and runs the loop to its end.
void LoopTest::loop_shows_error_and_goes_on() {
  application->CreateForm(Form1);
  BoxWatcher watcher;
  watcher.arm();
  QMetaObject::invokeMethod(
      qApp, [] { throw std::runtime_error("Broken handler"); }, Qt::QueuedConnection);
  bool loop_went_on = false;
  QTimer::singleShot(50, [&] {
    loop_went_on = true;
    Form1->qt_widget().close();
  });
  application->Run();

  QVERIFY(loop_went_on);
  QVERIFY(application->Terminated());
  QCOMPARE(watcher.seen, 1);
  QCOMPARE(watcher.icon, QMessageBox::Critical);
  QCOMPARE(watcher.text, QStringLiteral("Broken handler."));
  QCOMPARE(watcher.title, QStringLiteral("mutefield_errors_test"));
}

int main(int argc, char* argv[]) {
  forms::TApplication app(argc, argv);
  application = &app;
  ErrorsTest errors;
  LoopTest loop;
  const int failed = QTest::qExec(&errors, argc, argv);
  return failed + QTest::qExec(&loop, argc, argv);
}

#include "errors_test.moc"
