#include "errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <dlfcn.h>
#include <unistd.h>

#include <limits.h>

namespace mutefield::forms {

namespace {

std::string file_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string program_file_name() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? file_name_of(std::string_view(path, static_cast<std::size_t>(n))) : std::string();
}

// This layer is linked into the program, so its base is the program's.
const void* own_module_base() {
  Dl_info self{};
  return ::dladdr(reinterpret_cast<const void*>(&program_file_name), &self) != 0 ? self.dli_fbase
                                                                                : nullptr;
}

// A box nobody can see would wait forever, so the offscreen and minimal
// platforms count as "no display".
bool display_available() {
  // While the application object is still being built (Qt failing to reach
  // the display, say) there is no box to show either.
  if (QCoreApplication::startingUp() ||
      qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

ModulePlace module_place(const void* address) {
  Dl_info info{};
  if (address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fbase != nullptr) {
    // glibc names the main program by argv[0], which a link or a wrapper may
    // have changed; /proc/self/exe names the file itself.
    std::string name = file_name_of(info.dli_fname);
    if (name.empty() || info.dli_fbase == own_module_base()) name = program_file_name();
    return {name, reinterpret_cast<std::uintptr_t>(address) -
                      reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
  }
  return {program_file_name(), 0};
}

// No DLLs are loaded on first use here (errors.h).
void report_delay_load_failures() noexcept {}

// Linux has no system message box; Qt's stands in for it, on a display only.
void show_last_resort_box(const std::string& text) {
  if (!display_available()) return;
  // Qt breaks lines at '\n'; a '\r' would show as a stray glyph.
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), shown.trimmed(), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace mutefield::forms
