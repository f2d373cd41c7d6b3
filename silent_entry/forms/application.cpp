#include "application.h"

#include "errors.h"
#include "session_end.h"

#include "guard/process_guard.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace mutefield::forms {

// The Qt application object. Every event of the program is delivered through
// notify, so this is where an error raised while handling one is caught,
// before it could unwind through Qt's or the window system's code.
class QtApplication final : public QApplication {
 public:
  QtApplication(TApplication& owner, int& argc, char** argv)
      : QApplication(argc, argv), owner_(owner) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      owner_.HandleException(std::current_exception());
      return false;
    }
  }

 private:
  TApplication& owner_;
};

namespace {

QtMessageHandler handler_before_startup = nullptr;

// Qt ends the process with abort() when it cannot start, e.g. without a
// display; this turns that into a start-up error report with exit code 1.
void startup_message_handler(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
  if (type == QtFatalMsg) {
    report_last_resort(std::make_exception_ptr(EPlatformError(message.trimmed().toStdString())));
    std::_Exit(1);
  }
  if (handler_before_startup != nullptr) {
    handler_before_startup(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  }
}

class StartupMessageGuard {
 public:
  StartupMessageGuard() { handler_before_startup = qInstallMessageHandler(&startup_message_handler); }
  ~StartupMessageGuard() { qInstallMessageHandler(handler_before_startup); }
  StartupMessageGuard(const StartupMessageGuard&) = delete;
  StartupMessageGuard& operator=(const StartupMessageGuard&) = delete;
};

}  // namespace

TApplication::TApplication(int& argc, char** argv, LayoutTable layouts, std::string_view version)
    : layouts_(layouts) {
  report_delay_load_failures();
  guard::report_refusals(guard::guard_process());
  const StartupMessageGuard startup_messages;
  qt_ = std::make_unique<QtApplication>(*this, argc, argv);
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())));
  guard_session_end();
}

TApplication::~TApplication() {
  main_form_ = nullptr;
  while (!components_.empty()) components_.pop_back();
  qt_.reset();
}

void TApplication::Initialize() {
  if (InitProc != nullptr) InitProc();
}

void TApplication::adopt(std::unique_ptr<TForm> form) {
  if (main_form_ == nullptr) main_form_ = form.get();
  components_.push_back(std::move(form));  // capacity reserved by CreateForm
}

void TApplication::Run() {
  if (main_form_ != nullptr) main_form_->Show();
  while (!terminated_) {
    try {
      // Blocks in the window system's poll until something arrives: no
      // processor time while idle.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QCoreApplication::sendPostedEvents();
      // Without QApplication::exec nothing else deletes the objects Qt
      // retires with deleteLater (a closed context menu, say).
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  allow_session_end();
  QCoreApplication::exit(0);
}

void TApplication::HandleException(const std::exception_ptr& error) noexcept {
  try {
    const std::string message = with_loop_full_stop(error_facts(error).message);
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                          QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
                          QMessageBox::Ok);
  } catch (...) {
    std::fputs("Error while showing an error\n", stderr);
  }
}

int run_program(int& argc, char** argv, LayoutTable layouts, std::string_view version,
                const std::function<void(TApplication&)>& steps) {
  std::unique_ptr<TApplication> application;
  try {
    application = std::make_unique<TApplication>(argc, argv, layouts, version);
    steps(*application);
  } catch (...) {
    // Reported while the Qt application still exists, so the box can show.
    return report_last_resort(std::current_exception());
  }
  application.reset();
  return 0;
}

}  // namespace mutefield::forms
