#include "errors.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace mutefield::forms {

namespace {

// The demangler allocates its result with malloc, hence std::free; if it fails, the mangled name
// is returned.
std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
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

EDelayLoadError::EDelayLoadError(std::string message, const void* raised_at)
    : Exception(std::move(message), raised_at) {}

// error must hold an exception, since a null pointer cannot be rethrown.
ErrorFacts error_facts(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return {e.class_name(), e.message(), e.raised_at()};
  } catch (const std::exception& e) {
    return {demangle(typeid(e).name()), e.what(), nullptr};
  } catch (...) {
    // A thrown value of any other type still has a type name: throw 42 is reported as int, with an
    // empty message.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return {type ? demangle(type->name()) : std::string("unknown"), std::string(), nullptr};
  }
}

// Only a last byte above '.' (0x2E) gets a stop: letters, digits and UTF-8 bytes do, '!' and ')'
// do not. Without the cast, UTF-8 bytes would be negative where char is signed.
std::string with_loop_full_stop(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string last_resort_text(const ErrorFacts& facts) {
  const ModulePlace place = module_place(facts.raised_at);
  // Two hex digits per byte plus the terminating null: with 8-byte pointers, offset 0x1A2B prints
  // as 0000000000001A2B.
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
    // Flushed before the box is shown, so the text is already out if showing it fails.
    std::fflush(stderr);
    show_last_resort_box(text);
  } catch (...) {
    // A static array, so this path needs no heap memory.
    static const char kFallback[] = "Exception in start-up; no memory to report it\r\n";
    std::fwrite(kFallback, 1, sizeof kFallback - 1, stderr);
  }
  return 1;
}

}  // namespace mutefield::forms
