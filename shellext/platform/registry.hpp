#pragma once
// Headless stand-in for the registry calls the COM server makes: keys under two roots, string and binary
// values, access checks. The registry lives in memory; Load/Save keep it in a file between runs, and a
// registry loaded from a file that cannot be written refuses every write to the machine's keys, as the
// platform does for a user without administrator rights. All calls are safe from any thread; a call that
// runs out of memory answers ERROR_OUTOFMEMORY.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using LONG = long;
using DWORD = std::uint32_t;
using REGSAM = std::uint32_t;
using LPCSTR = const char*;
using BYTE = std::uint8_t;
struct HKEY__;
using HKEY = HKEY__*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_MORE_DATA = 234;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;

LONG RegOpenKeyExA(HKEY root, LPCSTR sub_key, DWORD options, REGSAM access, HKEY* result);
// Creates the key and its missing parents; opens it when it exists.
LONG RegCreateKeyExA(HKEY root, LPCSTR sub_key, DWORD reserved, char* key_class, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Deletes the key with everything below it (the platform's RegDeleteTreeA).
LONG RegDeleteTreeA(HKEY key, LPCSTR sub_key);
LONG RegCloseKey(HKEY key);

// The approved-extensions key; it exists in every fresh registry.
inline constexpr const char* kApprovedExtensionsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

namespace registry {

// Back to a fresh registry: only the keys the system always has, every write allowed.
void Reset();

// How a Load or a Save ended.
enum class StoreResult { kDone, kFailed, kOutOfMemory };

// Replaces the registry with the one stored in path (a fresh one when the file does not exist yet).
// When the file cannot be written, writes to the machine's keys are refused. kFailed when the file
// exists but cannot be read to its end or parsed; then the registry is left as it was.
StoreResult Load(const std::string& path);
// Writes the registry to a file of its own in the same folder, synced, and renames it over path, which
// keeps its mode. kFailed when path exists but may not be written, or the writing fails: path is then
// left as it was.
StoreResult Save(const std::string& path);

// One process's load, changes and save of the store at path, kept from other processes' while it lives.
// Each save replaces the store's file, so the lock is held on a file beside it, path + ".lock", which
// stays. Blocks until the lock is had. Held() is false when the lock file can neither be made nor
// opened; a store that cannot be locked is not to be written.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Refuses (or allows again) every write to the machine's keys: HKEY_LOCAL_MACHINE, and HKEY_CLASSES_ROOT,
// which here has no per-user part and so is the machine's classes.
void DenyMachineWrites(bool deny);

// Test and host inspection: the string value (REG_SZ, without its terminating zero), if present.
std::optional<std::string> ReadString(HKEY root, const std::string& key, const std::string& name);
bool KeyExists(HKEY root, const std::string& key);
// Every key path under root (sorted), for dumps.
std::vector<std::string> Keys(HKEY root);

}  // namespace registry
}  // namespace platform
