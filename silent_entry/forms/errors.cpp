#include "errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <memory>
#include <typeinfo>

namespace forms {

namespace {

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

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

const void* caller_address() noexcept { return __builtin_return_address(0); }

Exception::Exception(std::string message, const void* raised_at)
    : message_(std::move(message)), raised_at_(raised_at) {}

EResNotFound::EResNotFound(std::string_view class_name, const void* raised_at)
    : Exception("Resource " + std::string(class_name) + " not found", raised_at) {}

EClassNotFound::EClassNotFound(std::string_view class_name, const void* raised_at)
    : Exception("Class " + std::string(class_name) + " not found", raised_at) {}

EComponentError::EComponentError(std::string message, const void* raised_at)
    : Exception(std::move(message), raised_at) {}

EPlatformError::EPlatformError(std::string message, const void* raised_at)
    : Exception(std::move(message), raised_at) {}

ErrorFacts error_facts(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return {e.class_name(), e.message(), e.raised_at()};
  } catch (const std::exception& e) {
    return {demangle(typeid(e).name()), e.what(), nullptr};
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return {type ? demangle(type->name()) : std::string("unknown"), std::string(), nullptr};
  }
}

std::string with_loop_full_stop(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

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

std::string last_resort_text(const ErrorFacts& facts) {
  const ModulePlace place = module_place(facts.raised_at);
  char address[2 * sizeof(void*) + 1];
  std::snprintf(address, sizeof address, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(place.offset));
  const bool needs_stop = !facts.message.empty() && facts.message.back() != '.';
  return "Exception " + facts.class_name + " in module " + place.module_name + " at " + address +
         ".\r\n" + facts.message + (needs_stop ? "." : "") + "\r\n";
}

int report_last_resort(const std::exception_ptr& error) noexcept {
  try {
    const std::string text = last_resort_text(error_facts(error));
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    if (display_available()) {
      // Qt breaks lines at '\n'; a '\r' would show as a stray glyph.
      QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), shown.trimmed(),
                      QMessageBox::Ok);
      box.setWindowModality(Qt::ApplicationModal);
      box.exec();
    }
  } catch (...) {
    static const char kFallback[] = "Exception in start-up; no memory to report it\r\n";
    std::fwrite(kFallback, 1, sizeof kFallback - 1, stderr);
  }
  return 1;
}

}  // namespace forms
