// The error reports: the last-resort text, the loop's message box, and the
// loop going on after an error.

#include "app/main_form.h"
#include "app/program_layouts.h"
#include "app/version.h"
#include "forms/errors.h"
#include "own_process.h"

#include <QApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <stdexcept>

namespace forms = mutefield::forms;

// This program's file, as the reports name it.
#ifdef _WIN32
#define PROGRAM_FILE "mutefield_errors_test.exe"
#else
#define PROGRAM_FILE "mutefield_errors_test"
#endif
// An address as the report writes it, from its last 8 hex digits: as many
// digits as a pointer has, 16 on 64-bit systems.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define ADDRESS(low) "00000000" low
#else
#define ADDRESS(low) low
#endif

namespace {

forms::TApplication* application = nullptr;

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
      << "Exception EResNotFound in module " PROGRAM_FILE " at " ADDRESS("00000000") ".\r\n"
         "Resource TForm1 not found.\r\n";
  QTest::newRow("keeps one") << "Done." << quintptr{0}
                             << "Exception EResNotFound in module " PROGRAM_FILE " at " ADDRESS("00000000") ".\r\n"
                                "Done.\r\n";
  QTest::newRow("empty stays empty")
      << "" << quintptr{0} << "Exception EResNotFound in module " PROGRAM_FILE " at " ADDRESS("00000000") ".\r\n\r\n";
  // Unlike the loop's rule, anything but a full stop gets one.
  QTest::newRow("after a comma") << "a," << quintptr{0}
                                 << "Exception EResNotFound in module " PROGRAM_FILE " at " ADDRESS("00000000") ".\r\n"
                                    "a,.\r\n";
  QTest::newRow("after a space") << "a " << quintptr{0}
                                 << "Exception EResNotFound in module " PROGRAM_FILE " at " ADDRESS("00000000") ".\r\n"
                                    "a .\r\n";
  // Upper-case hex, zero-padded to the pointer's width.
  QTest::newRow("address in the module")
      << "x" << quintptr{0x1A2B}
      << "Exception EResNotFound in module " PROGRAM_FILE " at " ADDRESS("00001A2B") ".\r\nx.\r\n";
}

void ErrorsTest::last_resort_text() {
  QFETCH(QString, message);
  QFETCH(quintptr, offset);
  QFETCH(QString, text);
  QVERIFY(tests::own_module_base() != nullptr);
  const void* raised_at = offset == 0 ? nullptr : tests::own_module_base() + offset;
  const forms::ErrorFacts facts{"EResNotFound", message.toStdString(), raised_at};
  QCOMPARE(QString::fromStdString(forms::last_resort_text(facts)), text);
}

void ErrorsTest::last_resort_address_is_module_relative() {
  const void* raised_at = nullptr;
  try {
    forms::find_layout(program::layouts, "TNowhere");
  } catch (const forms::EResNotFound& e) {
    raised_at = e.raised_at();
    QCOMPARE(e.message(), std::string("Resource TNowhere not found"));
    QCOMPARE(e.class_name(), "EResNotFound");
  }
  QVERIFY(raised_at != nullptr);
  const forms::ModulePlace place = forms::module_place(raised_at);
  QCOMPARE(place.module_name, std::string(PROGRAM_FILE));
  QVERIFY(tests::in_own_code(raised_at));
  QCOMPARE(place.offset, reinterpret_cast<std::uintptr_t>(raised_at) -
                             reinterpret_cast<std::uintptr_t>(tests::own_module_base()));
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
  tests::log_to_standard_output();
  forms::TApplication app(argc, argv, program::layouts, program::version);
  application = &app;
  ErrorsTest errors;
  LoopTest loop;
  const int failed = QTest::qExec(&errors, argc, argv);
  return failed + QTest::qExec(&loop, argc, argv);
}

#include "errors_test.moc"
