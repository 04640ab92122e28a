// The COM server: the module and its object map, the six exports, registration and the library's
// resources. The loader's constructor and destructor hooks stand in for the process attach and detach
// notifications.
#include <dlfcn.h>

#include <new>
#include <string>

#include "shellext/platform/com.hpp"
#include "shellext/platform/registry.hpp"
#include "shellext/platform/window.hpp"
#include "shellext/tavorin_shell_extension.hpp"

using namespace platform;

namespace platform {
Module& ThisModule() {
  static Module module;
  return module;
}
}  // namespace platform

namespace tavorinshell {
namespace {

// The module's type-library id; the library carries no type library.
constexpr GUID kTypeLibraryId{0x2B8E5D17, 0x4C6A, 0x4F90, {0x8D, 0x3E, 0x71, 0x0A, 0x95, 0xC2, 0x64, 0x1B}};
constexpr const char* kApprovedValueData = "Tavorin Shell Extension";

constexpr DialogControl kPageControls[] = {
    {IDC_STATUS, "Static", 7, 7, 211, 8, SS_LEFT | WS_VISIBLE | WS_GROUP},
    {-1, "Static", 7, 20, 210, 1, SS_ETCHEDHORZ | WS_VISIBLE},
    {IDC_TREE, WC_TREEVIEWA, 7, 30, 211, 308, WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP},
};
constexpr DialogTemplate kDialogs[] = {{IDD_PROPERTYPAGE, 225, 345, "MS Shell Dlg", 8,
                                        WS_CHILD | WS_DISABLED | WS_CAPTION | DS_SETFONT | DS_FIXEDSYS, kPageControls}};
constexpr StringResource kStrings[] = {{IDS_PROJNAME, "Tavorin"}};
constexpr ModuleResources kResources{kDialogs, kStrings};

// One row of the registry script (resource IDR_TAVORINSHELL). %CLSID% and %MODULE% are replaced by the
// class id text and the library's path. Unregistering deletes the keys marked removable, with
// everything below them, and leaves the shared ones.
struct ScriptRow {
  const char* key;
  const char* name;  // null: the key's default value
  const char* data;
  bool removable;
};
constexpr ScriptRow kRegistryScript[] = {
    {"CLSID\\%CLSID%", nullptr, "Tavorin Shell Extension", true},
    {"CLSID\\%CLSID%\\InprocServer32", nullptr, "%MODULE%", true},
    {"CLSID\\%CLSID%\\InprocServer32", "ThreadingModel", "Apartment", true},
    {".tvn\\shellex\\PropertySheetHandlers\\TavorinShellExtension", nullptr, "%CLSID%", true},
};

std::string Expand(std::string text) {
  const auto replace = [&text](const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  };
  replace("%CLSID%", GuidToString(CLSID_TavorinShellExtension));
  Dl_info info{};
  replace("%MODULE%", dladdr(reinterpret_cast<void*>(&ModuleInstance), &info) != 0 && info.dli_fname != nullptr
                          ? info.dli_fname
                          : "libtavorinshell.so");
  return text;
}

HRESULT RunRegistryScript(bool do_register) {
  for (const ScriptRow& row : kRegistryScript) {
    const std::string key_path = Expand(row.key);
    if (!do_register) {
      if (!row.removable) continue;
      const LONG error = RegDeleteTreeA(HKEY_CLASSES_ROOT, key_path.c_str());
      if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(error);
      continue;
    }
    const std::string data = Expand(row.data);
    HKEY key = nullptr;
    LONG error = RegCreateKeyExA(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    error = RegSetValueExA(key, row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  }
  return S_OK;
}

// The object map: one class.
struct ObjectMapEntry {
  const CLSID* clsid;
  CachedClassFactory::Creator create_instance;
  HRESULT (*update_registry)(bool do_register);
};
const ObjectMapEntry kObjectMap[] = {
    {&CLSID_TavorinShellExtension, &CreateComInstance<CTavorinShellExtension>, &CTavorinShellExtension::UpdateRegistry},
};

struct ModuleState {
  const ObjectMapEntry* map = nullptr;
  HINSTANCE instance = nullptr;
  const GUID* type_library = nullptr;
};
ModuleState& State() {
  static ModuleState state;
  return state;
}

HRESULT RegisterClasses() {
  for (const ObjectMapEntry& entry : kObjectMap) {
    if (const HRESULT hr = entry.update_registry(true); FAILED(hr)) return hr;
    // No class categories to register.
  }
  return S_OK;
}

HRESULT UnregisterClasses() {
  for (const ObjectMapEntry& entry : kObjectMap) {
    // No class categories to unregister.
    if (const HRESULT hr = entry.update_registry(false); FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT CTavorinShellExtension::UpdateRegistry(bool do_register) { return RunRegistryScript(do_register); }

HINSTANCE ModuleInstance() { return State().instance; }

}  // namespace tavorinshell

using namespace tavorinshell;

extern "C" {

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ThisModule().GetLockCount() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const ObjectMapEntry& entry : kObjectMap) {
    if (!(clsid == *entry.clsid)) continue;
    // Made on first use and kept for the module's life.
    static CachedClassFactory factory(ThisModule(), entry.create_instance);
    return factory.QueryInterface(riid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  try {
    const std::string name = GuidToString(CLSID_TavorinShellExtension);
    const std::string data = kApprovedValueData;
    HKEY key = nullptr;
    HRESULT result = E_ACCESSDENIED;
    LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, 0, KEY_SET_VALUE, &key);
    if (error == ERROR_SUCCESS) {
      error = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1));
      if (error == ERROR_SUCCESS) result = RegisterClasses();
    }
    // Running out of memory is no refusal of access.
    if (error == ERROR_OUTOFMEMORY) result = E_OUTOFMEMORY;
    if (key != nullptr) RegCloseKey(key);
    return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  try {
    const std::string name = GuidToString(CLSID_TavorinShellExtension);
    HKEY key = nullptr;
    LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, 0, KEY_SET_VALUE, &key);
    if (error == ERROR_SUCCESS) {
      error = RegDeleteValueA(key, name.c_str());
      RegCloseKey(key);
    }
    // A missing value, or one that may not be deleted, is no failure (the classes, which the same user
    // may not delete either, answer for that); a step that ran out of memory is, or the classes would go
    // while the approved value stays.
    if (error == ERROR_OUTOFMEMORY) return E_OUTOFMEMORY;
    return UnregisterClasses();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

__attribute__((visibility("default"))) HRESULT DllInstall(BOOL install, const wchar_t*) {
  return install ? DllRegisterServer() : DllUnregisterServer();
}

inline constexpr unsigned long DLL_PROCESS_DETACH = 0;
inline constexpr unsigned long DLL_PROCESS_ATTACH = 1;

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, unsigned long reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Thread attach and detach notifications do not exist here, so there is nothing to turn off.
    State() = ModuleState{kObjectMap, instance, &kTypeLibraryId};
  } else if (reason == DLL_PROCESS_DETACH) {
    State() = ModuleState{};
  }
  return TRUE;
}

}  // extern "C"

namespace {
__attribute__((constructor)) void OnLoad() {
  DllMain(reinterpret_cast<HINSTANCE>(const_cast<ModuleResources*>(&kResources)), DLL_PROCESS_ATTACH, nullptr);
}
__attribute__((destructor)) void OnUnload() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
}  // namespace
