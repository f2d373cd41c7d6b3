#include "forms/errors.h"

#include <new>

namespace forms {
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

}  // namespace forms
