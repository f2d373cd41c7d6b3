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
#include <cstdio>
#include <stdexcept>

namespace {

forms::TApplication* application = nullptr;

std::string address_text(std::uintptr_t offset) {
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(offset));
  return text;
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
  void loop_shows_error_and_goes_on();
};

void ErrorsTest::last_resort_text_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("adds a full stop") << "Resource TForm1 not found" << "Resource TForm1 not found.";
  QTest::newRow("keeps one") << "Done." << "Done.";
  QTest::newRow("empty stays empty") << "" << "";
  // Unlike the loop's rule, anything but a full stop gets one.
  QTest::newRow("after a comma") << "a," << "a,.";
  QTest::newRow("after a space") << "a " << "a .";
}

void ErrorsTest::last_resort_text() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  const forms::ErrorFacts facts{"EResNotFound", message.toStdString(), nullptr};
  const std::string expected = "Exception EResNotFound in module mutefield_errors_test at " +
                               address_text(0) + ".\r\n" + shown.toStdString() + "\r\n";
  QCOMPARE(forms::last_resort_text(facts), expected);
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

// Last: it makes Form1 the main window and runs the loop to its end.
void ErrorsTest::loop_shows_error_and_goes_on() {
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
  ErrorsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "errors_test.moc"
