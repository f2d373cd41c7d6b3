#include "forms/errors.h"

#include <new>

namespace voltamp::forms {
namespace {

void* g_raise_address = nullptr;

}  // namespace

EResNotFound::EResNotFound(const std::string& resource_name)
    : Exception("Resource " + resource_name + " not found") {}

void* last_raise_address() noexcept { return g_raise_address; }
void record_raise_address(void* address) noexcept { g_raise_address = address; }

ErrorFacts error_facts(const std::exception_ptr& error) {
  const void* raised_at = last_raise_address();
  try {
    // Rethrowing lets the handlers pick by type; std::bad_alloc derives from std::exception, so
    // its handler must stay ahead of that one.
    std::rethrow_exception(error);
  } catch (const runtime::Exception& e) {
    return {e.class_name(), e.message(), raised_at};
  } catch (const std::bad_alloc&) {
    return {"EOutOfMemory", "Out of memory", raised_at};
  } catch (const std::exception& e) {
    return {"Exception", e.what(), raised_at};
  } catch (...) {
    return {"Exception", {}, raised_at};
  }
}

std::string last_resort_text(const ErrorFacts& facts, const std::string& module_file, std::uintptr_t offset) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string address(sizeof(void*) * 2, '0');
  // Fills from the right, lowest four bits first, keeping leading zeros: with eight digits, 0x1A2B
  // gives 00001A2B.
  for (size_t i = address.size(); i-- > 0; offset >>= 4) address[i] = kDigits[offset & 0xF];
  // The empty test comes first because back() on an empty string is undefined.
  const bool needs_stop = !facts.message.empty() && facts.message.back() != '.';
  return "Exception " + facts.class_name + " in module " + module_file + " at " + address + ".\r\n" +
         facts.message + (needs_stop ? "." : "") + "\r\n";
}

}  // namespace voltamp::forms
