#include "shellext/platform/registry.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>

namespace platform {
namespace {

struct Value {
  std::string name;
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};

struct Key {
  std::string path;                     // as first created
  std::map<std::string, Value> values;  // by lower-case name
};

// Key paths and value names compare case-insensitively, as the platform's do.
std::string Fold(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct OpenKey {
  HKEY root;
  std::string folded;
  REGSAM access;
};

using Roots = std::map<HKEY, std::map<std::string, Key>>;  // root -> folded path -> key

// Creates the key and every missing parent.
Key& CreatePath(Roots& roots, HKEY root, const std::string& path) {
  auto& keys = roots[root];
  std::string prefix;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      if (!prefix.empty()) prefix.push_back('\\');
      prefix.append(path, start, end - start);
      Key& created = keys[Fold(prefix)];
      if (created.path.empty()) created.path = prefix;
    }
    start = end + 1;
  }
  return keys[Fold(prefix)];
}

// The keys the system always has.
Roots FreshRoots() {
  Roots roots;
  roots[HKEY_CLASSES_ROOT];
  CreatePath(roots, HKEY_LOCAL_MACHINE, kApprovedExtensionsKey);
  return roots;
}

struct Registry {
  std::mutex mutex;
  Roots roots;
  std::map<HKEY, OpenKey> open;
  std::uintptr_t next_handle = 0x1000;
  bool deny_machine_writes = false;

  void Fresh() {
    roots = FreshRoots();
    deny_machine_writes = false;
  }

  std::map<std::string, Key>* Root(HKEY root) {
    const auto it = roots.find(root);
    return it == roots.end() ? nullptr : &it->second;
  }

  Key& CreatePath(HKEY root, const std::string& path) { return platform::CreatePath(roots, root, path); }

  // Both roots are the machine's: HKEY_CLASSES_ROOT has no per-user part here, so a user who may not
  // change the machine's keys may not change the classes either, as on the platform.
  bool Writable(HKEY) const { return !deny_machine_writes; }

  // Resolves a handle (open or predefined) to its root and folded path.
  bool Resolve(HKEY handle, HKEY& root, std::string& folded, REGSAM& access) {
    if (handle == HKEY_CLASSES_ROOT || handle == HKEY_LOCAL_MACHINE) {
      root = handle;
      folded.clear();
      access = KEY_ALL_ACCESS;
      return true;
    }
    const auto it = open.find(handle);
    if (it == open.end()) return false;
    root = it->second.root;
    folded = it->second.folded;
    access = it->second.access;
    return true;
  }

  Key* FindKey(HKEY root, const std::string& folded) {
    auto* keys = Root(root);
    if (keys == nullptr) return nullptr;
    const auto it = keys->find(folded);
    return it == keys->end() ? nullptr : &it->second;
  }

  HKEY NewHandle(HKEY root, std::string folded, REGSAM access) {
    const HKEY handle = reinterpret_cast<HKEY>(next_handle);
    next_handle += 4;
    open[handle] = OpenKey{root, std::move(folded), access};
    return handle;
  }
};

Registry& Instance() {
  static Registry* registry = [] {
    auto r = std::make_unique<Registry>();
    r->Fresh();
    return r.release();  // kept to the end of the process: handles may be closed during exit
  }();
  return *registry;
}

// Runs f(registry, root, folded path, access) under the registry's lock for an open or predefined key.
// A call that runs out of memory answers so, as the platform's calls do; what it changed before stays.
template <class F>
LONG OnKey(HKEY handle, F&& f) {
  try {
    Registry& r = Instance();
    std::lock_guard<std::mutex> lock(r.mutex);
    HKEY root{};
    std::string folded;
    REGSAM access = 0;
    if (!r.Resolve(handle, root, folded, access)) return ERROR_INVALID_HANDLE;
    return f(r, root, folded, access);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

std::string Join(const std::string& base, const char* sub) {
  std::string tail = sub == nullptr ? "" : sub;
  while (!tail.empty() && tail.front() == '\\') tail.erase(0, 1);
  while (!tail.empty() && tail.back() == '\\') tail.pop_back();
  if (base.empty()) return tail;
  return tail.empty() ? base : base + "\\" + tail;
}

bool WantsWrite(REGSAM access) { return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out = "-";  // keeps empty texts visible as one field
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool Unhex(const std::string& text, std::string& out) {
  if (text.empty() || text[0] != '-' || text.size() % 2 != 1) return false;
  out.clear();
  for (std::size_t i = 1; i < text.size(); i += 2) {
    const int hi = std::isxdigit(static_cast<unsigned char>(text[i])) ? std::stoi(text.substr(i, 1), nullptr, 16) : -1;
    const int lo =
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) ? std::stoi(text.substr(i + 1, 1), nullptr, 16) : -1;
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

constexpr const char* kFileHeader = "tavorin-registry 1";

// Closes its descriptor once, at the latest when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // False when the close reports an error (a write that had not reached the file).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

enum class Read { kRead, kMissing, kFailed };

// The whole file into text. Only the end of the file ends the reading: an error of the read is a
// failure, never a short file.
Read ReadWhole(const std::string& path, std::string& text) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return errno == ENOENT ? Read::kMissing : Read::kFailed;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n == 0) return Read::kRead;
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return Read::kFailed;
    }
  }
}

// Adds the keys and values of the store's text to roots; false when a line is not one of the store's.
bool Parse(const std::string& text, Roots& roots) {
  // Reading from memory fails only at the end of the text, or for memory, which throws.
  std::istringstream in(text);
  in.exceptions(std::ios::badbit);
  std::string line;
  if (!std::getline(in, line) || line != kFileHeader) return false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    fields.exceptions(std::ios::badbit);
    std::string kind, path_hex, name_hex, data_hex, path_text, name, data;
    unsigned long root = 0;
    DWORD type = 0;
    fields >> kind >> std::hex >> root >> path_hex;
    if (!fields || !Unhex(path_hex, path_text)) return false;
    const HKEY root_key = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(root));
    if (root_key != HKEY_CLASSES_ROOT && root_key != HKEY_LOCAL_MACHINE) return false;
    Key& key = CreatePath(roots, root_key, path_text);
    if (kind == "K") continue;
    fields >> name_hex >> std::dec >> type >> data_hex;
    if (kind != "V" || !fields || !Unhex(name_hex, name) || !Unhex(data_hex, data)) return false;
    key.values[Fold(name)] = Value{name, type, std::vector<BYTE>(data.begin(), data.end())};
  }
  return true;
}

std::string Serialize(const Roots& roots) {
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a line that cannot be held is out of memory, never left out
  out << kFileHeader << "\n";
  for (const auto& [root, keys] : roots) {
    for (const auto& [folded, key] : keys) {
      if (key.path.empty()) continue;
      out << "K " << std::hex << reinterpret_cast<std::uintptr_t>(root) << std::dec << " " << Hex(key.path) << "\n";
      for (const auto& [n, value] : key.values) {
        out << "V " << std::hex << reinterpret_cast<std::uintptr_t>(root) << std::dec << " " << Hex(key.path) << " "
            << Hex(value.name) << " " << value.type << " " << Hex(std::string(value.data.begin(), value.data.end()))
            << "\n";
      }
    }
  }
  return out.str();
}

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Writes text to a file of this save's own beside path, synced, and renames it over path, so that a
// reader sees the old file or the new one whole, and concurrent saves never share a half-written file.
// The new file keeps the mode of the one it replaces; a file that may not be written is not replaced.
bool Replace(const std::string& path, const std::string& text) {
  static std::atomic<unsigned> saves{0};
  const std::filesystem::path file(path);
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && ::access(path.c_str(), W_OK) != 0) return false;
  std::string temporary;
  int fd = -1;
  // The name is unique within the process; a file left by an ended process of the same id is passed over.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(saves++);
    // A new store gets the mode the user's umask leaves of 0666, as any new file.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return false;
  }
  Descriptor out(fd);
  const bool written = (!exists || ::fchmod(out.Get(), old.st_mode & 07777) == 0) && WriteAll(out.Get(), text) &&
                       ::fsync(out.Get()) == 0 && out.Close();
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename is the save; syncing the folder makes it last through a crash where the file system
  // allows it.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return true;
}

}  // namespace

LONG RegOpenKeyExA(HKEY root, LPCSTR sub_key, DWORD, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_HANDLE;
  *result = nullptr;
  return OnKey(root, [&](Registry& r, HKEY base_root, const std::string& base, REGSAM) {
    const std::string folded = Fold(Join(base, sub_key));
    if (!folded.empty() && r.FindKey(base_root, folded) == nullptr) return ERROR_FILE_NOT_FOUND;
    if (WantsWrite(access) && !r.Writable(base_root)) return ERROR_ACCESS_DENIED;
    *result = r.NewHandle(base_root, folded, access);
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKeyExA(HKEY root, LPCSTR sub_key, DWORD, char*, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_HANDLE;
  *result = nullptr;
  return OnKey(root, [&](Registry& r, HKEY base_root, const std::string& base, REGSAM) {
    const Key* base_key = base.empty() ? nullptr : r.FindKey(base_root, base);
    const std::string path = Join(base_key != nullptr ? base_key->path : base, sub_key);
    const std::string folded = Fold(path);
    const bool exists = folded.empty() || r.FindKey(base_root, folded) != nullptr;
    if ((!exists || WantsWrite(access)) && !r.Writable(base_root)) return ERROR_ACCESS_DENIED;
    if (!exists) r.CreatePath(base_root, path);
    if (disposition != nullptr) *disposition = exists ? 2 : 1;  // opened existing / created new
    *result = r.NewHandle(base_root, folded, access);
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return OnKey(key, [&](Registry& r, HKEY root, const std::string& folded, REGSAM access) {
    if ((access & KEY_SET_VALUE) == 0 || !r.Writable(root)) return ERROR_ACCESS_DENIED;
    Key* k = r.FindKey(root, folded);
    if (k == nullptr) return ERROR_FILE_NOT_FOUND;  // deleted while open
    Value value;
    value.name = name == nullptr ? "" : name;
    value.type = type;
    if (data != nullptr) value.data.assign(data, data + size);
    k->values[Fold(value.name)] = std::move(value);
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return OnKey(key, [&](Registry& r, HKEY root, const std::string& folded, REGSAM) {
    Key* k = r.FindKey(root, folded);
    if (k == nullptr) return ERROR_FILE_NOT_FOUND;
    const auto v = k->values.find(Fold(name == nullptr ? "" : name));
    if (v == k->values.end()) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = v->second.type;
    const auto needed = static_cast<DWORD>(v->second.data.size());
    if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    if (data != nullptr && *size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (data != nullptr) std::copy(v->second.data.begin(), v->second.data.end(), data);
    *size = needed;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  return OnKey(key, [&](Registry& r, HKEY root, const std::string& folded, REGSAM access) {
    if ((access & KEY_SET_VALUE) == 0 || !r.Writable(root)) return ERROR_ACCESS_DENIED;
    Key* k = r.FindKey(root, folded);
    if (k == nullptr) return ERROR_FILE_NOT_FOUND;
    return k->values.erase(Fold(name == nullptr ? "" : name)) == 1 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteTreeA(HKEY key, LPCSTR sub_key) {
  return OnKey(key, [&](Registry& r, HKEY root, const std::string& base, REGSAM) {
    const std::string folded = Fold(Join(base, sub_key));
    if (folded.empty() || r.FindKey(root, folded) == nullptr) return ERROR_FILE_NOT_FOUND;
    if (!r.Writable(root)) return ERROR_ACCESS_DENIED;
    auto& keys = r.roots[root];
    for (auto it = keys.begin(); it != keys.end();) {
      const bool below = it->first == folded || it->first.rfind(folded + "\\", 0) == 0;
      it = below ? keys.erase(it) : std::next(it);
    }
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY key) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return r.open.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace registry {

void Reset() {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.Fresh();
}

void DenyMachineWrites(bool deny) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.deny_machine_writes = deny;
}

StoreResult Load(const std::string& path) {
  try {
    std::string text;
    const Read read = ReadWhole(path, text);
    if (read == Read::kFailed) return StoreResult::kFailed;
    Roots roots = FreshRoots();
    if (read == Read::kRead && !Parse(text, roots)) return StoreResult::kFailed;
    // Where the store cannot be written, the machine part of the registry cannot be either.
    const std::filesystem::path file(path);
    const std::string dir = file.has_parent_path() ? file.parent_path().string() : ".";
    const bool deny = ::access(read == Read::kRead ? path.c_str() : dir.c_str(), W_OK) != 0;
    Registry& r = Instance();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.roots.swap(roots);
    r.deny_machine_writes = deny;
    return StoreResult::kDone;
  } catch (const std::bad_alloc&) {
    return StoreResult::kOutOfMemory;
  }
}

StoreResult Save(const std::string& path) {
  try {
    std::string text;
    {
      Registry& r = Instance();
      std::lock_guard<std::mutex> lock(r.mutex);
      text = Serialize(r.roots);
    }
    return Replace(path, text) ? StoreResult::kDone : StoreResult::kFailed;
  } catch (const std::bad_alloc&) {
    return StoreResult::kOutOfMemory;
  }
}

StoreLock::StoreLock(const std::string& path) {
  // Named without allocating, so that the lock cannot fail for memory.
  char name[PATH_MAX];
  const int length = std::snprintf(name, sizeof name, "%s.lock", path.c_str());
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) return;
  int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(name, O_RDONLY | O_CLOEXEC);  // made by another user; locking needs no write
  if (fd < 0) return;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return;
    }
  }
  fd_ = fd;
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);  // lets the lock go
}

std::optional<std::string> ReadString(HKEY root, const std::string& key, const std::string& name) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  const Key* k = r.FindKey(root, Fold(key));
  if (k == nullptr) return std::nullopt;
  const auto v = k->values.find(Fold(name));
  if (v == k->values.end() || v->second.type != REG_SZ) return std::nullopt;
  std::string text(v->second.data.begin(), v->second.data.end());
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

bool KeyExists(HKEY root, const std::string& key) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.FindKey(root, Fold(key)) != nullptr;
}

std::vector<std::string> Keys(HKEY root) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> out;
  if (auto* keys = r.Root(root)) {
    for (const auto& [folded, key] : *keys) {
      if (!key.path.empty()) out.push_back(key.path);
    }
  }
  return out;
}

}  // namespace registry
}  // namespace platform
