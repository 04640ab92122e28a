#include "shellext/platform/registry.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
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

struct Registry {
  std::mutex mutex;
  std::map<HKEY, std::map<std::string, Key>> roots;  // root -> folded path -> key
  std::map<HKEY, OpenKey> open;
  std::uintptr_t next_handle = 0x1000;
  bool deny_machine_writes = false;

  void Fresh() {
    roots.clear();
    roots[HKEY_CLASSES_ROOT];
    CreatePath(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey);
    deny_machine_writes = false;
  }

  std::map<std::string, Key>* Root(HKEY root) {
    const auto it = roots.find(root);
    return it == roots.end() ? nullptr : &it->second;
  }

  // Creates the key and every missing parent.
  Key& CreatePath(HKEY root, const std::string& path) {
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

  bool Writable(HKEY root) const { return !(deny_machine_writes && root == HKEY_LOCAL_MACHINE); }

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
    auto* r = new Registry;  // kept to the end of the process: handles may be closed during exit
    r->Fresh();
    return r;
  }();
  return *registry;
}

// Runs f(registry, root, folded path, access) under the registry's lock for an open or predefined key.
template <class F>
LONG OnKey(HKEY handle, F&& f) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  HKEY root{};
  std::string folded;
  REGSAM access = 0;
  if (!r.Resolve(handle, root, folded, access)) return ERROR_INVALID_HANDLE;
  return f(r, root, folded, access);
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

bool Load(const std::string& path) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.Fresh();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (exists) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || line != kFileHeader) return false;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string kind, path_hex, name_hex, data_hex, path_text, name, data;
      unsigned long root = 0;
      DWORD type = 0;
      fields >> kind >> std::hex >> root >> path_hex;
      if (!fields || !Unhex(path_hex, path_text)) return false;
      const HKEY root_key = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(root));
      if (root_key != HKEY_CLASSES_ROOT && root_key != HKEY_LOCAL_MACHINE) return false;
      Key& key = r.CreatePath(root_key, path_text);
      if (kind == "K") continue;
      fields >> name_hex >> std::dec >> type >> data_hex;
      if (kind != "V" || !fields || !Unhex(name_hex, name) || !Unhex(data_hex, data)) return false;
      key.values[Fold(name)] = Value{name, type, std::vector<BYTE>(data.begin(), data.end())};
    }
  }
  // Where the store cannot be written, the machine part of the registry cannot be either.
  const std::filesystem::path file(path);
  const std::string dir = file.has_parent_path() ? file.parent_path().string() : ".";
  r.deny_machine_writes = ::access(exists ? path.c_str() : dir.c_str(), W_OK) != 0;
  return true;
}

bool Save(const std::string& path) {
  Registry& r = Instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << kFileHeader << "\n";
    for (const auto& [root, keys] : r.roots) {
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
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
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
