#pragma once
// Owners for what COM hands out: interface pointers, BSTRs, VARIANTs and the
// thread's COM apartment, each released exactly once; and ComError, the
// failed call with its HRESULT.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace com {

// A COM call that failed: what was called and the HRESULT it returned.
class ComError : public std::runtime_error {
 public:
  ComError(const std::string& call, HRESULT result)
      : std::runtime_error(call + " failed: " + hex(result)), result_(result) {}
  HRESULT result() const noexcept { return result_; }

  static std::string hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
  }

 private:
  HRESULT result_;
};

// Throws ComError unless result is a success code.
inline void check(HRESULT result, const char* call) {
  if (FAILED(result)) throw ComError(call, result);
}

// One reference to an interface.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ptr& operator=(Ptr&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Ptr() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // For a function that hands out a reference: drops the one held first.
  T** put() noexcept {
    reset();
    return &p_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
  void reset() noexcept {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }

  // The same object's interface iid, through QueryInterface.
  template <class U>
  HRESULT query(const IID& iid, Ptr<U>& out) const noexcept {
    return p_ == nullptr ? E_POINTER : p_->QueryInterface(iid, out.put_void());
  }

 private:
  T* p_ = nullptr;
};

// *pointer, the object a call handed out; ComError when it handed out none.
template <class T>
T& handed_out(const Ptr<T>& pointer, const char* call) {
  if (!pointer) throw ComError(std::string(call) + " (no object)", E_POINTER);
  return *pointer.get();
}

class Bstr {
 public:
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { ::SysFreeString(b_); }

  BSTR* put() noexcept {
    ::SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // A null BSTR is the empty text, as COM has it.
  std::wstring text() const { return b_ != nullptr ? std::wstring(b_, ::SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

class Variant {
 public:
  Variant() noexcept { ::VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { ::VariantClear(&v_); }

  VARIANT* put() noexcept {
    ::VariantClear(&v_);
    return &v_;
  }
  const VARIANT& get() const noexcept { return v_; }

 private:
  VARIANT v_;
};

// COM on this thread, for the object's lifetime; the multithreaded
// apartment, as UI Automation clients use it, so no messages need pumping.
class Apartment {
 public:
  Apartment() { check(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx"); }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment() { ::CoUninitialize(); }
};

}  // namespace com
