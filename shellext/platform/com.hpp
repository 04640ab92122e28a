#pragma once
// Headless stand-in for the COM basics the shell extension is written against: result codes, GUIDs,
// IUnknown and IClassFactory, reference-counted objects (plain and aggregated), the module lock count
// and a cached class factory. Reference and lock counts are atomic; objects may be used from any thread.
#include <atomic>
#include <cstdint>
#include <new>
#include <string>

namespace platform {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A Win32 error code as a result (facility 7); 0 stays S_OK.
inline constexpr HRESULT HRESULT_FROM_WIN32(long error) {
  return error <= 0 ? static_cast<HRESULT>(error)
                    : static_cast<HRESULT>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Registry text form: the GUID in braces, upper-case hex, 38 characters.
std::string GuidToString(const GUID& guid);

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects end through Release
};

struct IClassFactory : IUnknown {
  static constexpr const IID& kIid = IID_IClassFactory;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The module: counts the objects, class-factory locks and property pages that keep the library loaded.
class Module {
 public:
  long Lock() { return ++lock_count_; }
  long Unlock() { return --lock_count_; }
  long GetLockCount() const { return lock_count_.load(); }
  // The counter itself, for owners that raise and lower it on the module's behalf (property pages).
  std::atomic<long>* LockCounter() { return &lock_count_; }

 private:
  std::atomic<long> lock_count_{0};
};

// The one module of the library that uses these templates, defined by that library: every object made
// through them holds a lock on it while it lives.
Module& ThisModule();

// Finds the first listed interface whose IID matches and hands it out with one more reference.
template <class Object, class First, class... Rest>
HRESULT QueryListedInterfaces(Object* object, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(static_cast<First*>(object));
  } else {
    ((riid == First::kIid && (*out = static_cast<First*>(object)) != nullptr) || ... ||
     (riid == Rest::kIid && (*out = static_cast<Rest*>(object)) != nullptr));
  }
  if (*out == nullptr) return E_NOINTERFACE;
  static_cast<IUnknown*>(*out)->AddRef();
  return S_OK;
}

// Reference counting shared by plain and aggregated objects; the module stays locked while it lives.
class RefCount {
 public:
  RefCount() { ThisModule().Lock(); }
  ~RefCount() { ThisModule().Unlock(); }
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;
  ULONG Increment() { return ++count_; }
  // Drops one reference and deletes the object that holds this count with the last one.
  template <class Object>
  ULONG Release(Object* object) {
    const ULONG left = --count_;
    if (left == 0) delete object;
    return left;
  }

 private:
  std::atomic<ULONG> count_{0};
};

// A plain COM object of class T, which lists its interfaces as T::Interfaces (a type list).
template <class T>
class ComObject final : public T {
 public:
  using T::T;
  HRESULT QueryInterface(REFIID riid, void** out) override { return T::Interfaces::Query(this, riid, out); }
  ULONG AddRef() override { return refs_.Increment(); }
  ULONG Release() override { return refs_.Release(this); }

 private:
  friend class RefCount;
  ~ComObject() = default;
  RefCount refs_;
};

// T aggregated into an outer object: T's interfaces delegate their IUnknown to the outer object, and the
// outer object holds the inner, non-delegating IUnknown that owns T.
template <class T>
class ComAggObject final : public IUnknown {
 public:
  explicit ComAggObject(IUnknown* outer) : contained_(outer) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return T::Interfaces::Query(&contained_, riid, out);
  }
  ULONG AddRef() override { return refs_.Increment(); }
  ULONG Release() override { return refs_.Release(this); }

 private:
  friend class RefCount;
  class Contained final : public T {
   public:
    explicit Contained(IUnknown* outer) : outer_(outer) {}
    HRESULT QueryInterface(REFIID riid, void** out) override { return outer_->QueryInterface(riid, out); }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }

   private:
    IUnknown* outer_;
  };
  ~ComAggObject() = default;
  RefCount refs_;
  Contained contained_;
};

template <class... I>
struct InterfaceList {
  template <class Object>
  static HRESULT Query(Object* object, REFIID riid, void** out) {
    return QueryListedInterfaces<Object, I...>(object, riid, out);
  }
};

// Makes a new T, plain or aggregated, and asks it for riid. Aggregation hands out only IUnknown.
template <class T>
HRESULT CreateComInstance(IUnknown* outer, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IUnknown* object = nullptr;
  if (outer != nullptr) {
    if (!(riid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    object = new (std::nothrow) ComAggObject<T>(outer);
  } else {
    object = static_cast<IUnknown*>(static_cast<typename T::PrimaryInterface*>(new (std::nothrow) ComObject<T>()));
  }
  if (object == nullptr) return E_OUTOFMEMORY;
  object->AddRef();
  const HRESULT hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}

// A class factory that makes one class through its creator; made once and kept for the module's life
// (its own references do not lock the module, LockServer does).
class CachedClassFactory final : public IClassFactory {
 public:
  using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** out);
  CachedClassFactory(Module& module, Creator creator) : module_(module), creator_(creator) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return InterfaceList<IClassFactory>::Query(this, riid, out);
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override { return creator_(outer, riid, out); }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      module_.Lock();
    } else {
      module_.Unlock();
    }
    return S_OK;
  }

 private:
  Module& module_;
  Creator creator_;
};

}  // namespace platform
