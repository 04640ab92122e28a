#include "shellext/platform/shell.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace platform {
namespace {

// Locking only counts. GlobalLock returns the block itself, so the files are never moved or copied
// while the block is locked.
struct GlobalBlock {
  std::vector<std::string> files;  // the HDROP that GlobalLock hands out points here
  int locks = 0;
};

class FileListDataObject final : public IDataObject {
 public:
  FileListDataObject(std::vector<std::string> files, DataObjectFault fault) : files_(std::move(files)), fault_(fault) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IDataObject)) return E_NOINTERFACE;
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // The object frees itself when the count reaches zero. The destructor is private, so only
  // Release can delete it.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    // kNoFileList refuses every format. Otherwise the request must be CF_HDROP and must accept
    // global memory.
    if (fault_ == DataObjectFault::kNoFileList || format->cfFormat != CF_HDROP ||
        (format->tymed & TYMED_HGLOBAL) == 0) {
      return static_cast<HRESULT>(0x80040064u);  // DV_E_FORMATETC
    }
    medium->tymed = TYMED_HGLOBAL;
    // The call succeeds with tymed set but hGlobal left null, so GlobalLock on this medium returns
    // null.
    if (fault_ == DataObjectFault::kUnlockableMemory) return S_OK;  // memory that cannot be locked
    // Every call allocates a new copy of the list, and the caller owns it.
    medium->hGlobal = GlobalAllocFileList(files_);
    return medium->hGlobal == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  ~FileListDataObject() = default;
  std::vector<std::string> files_;
  DataObjectFault fault_;
  std::atomic<ULONG> refs_{1};
};

struct PropertySheetPage {
  PROPSHEETPAGEA description;
};

}  // namespace

HGLOBAL GlobalAllocFileList(const std::vector<std::string>& files) {
  try {
    return reinterpret_cast<HGLOBAL>(new GlobalBlock{files, 0});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* GlobalLock(HGLOBAL memory) {
  auto* block = reinterpret_cast<GlobalBlock*>(memory);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  auto* block = reinterpret_cast<GlobalBlock*>(memory);
  // Unlocking a block that isn't locked fails. The result is TRUE while other locks remain: with
  // two locks, the first unlock gives TRUE and the second gives FALSE.
  if (block == nullptr || block->locks == 0) return FALSE;
  return --block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  delete reinterpret_cast<GlobalBlock*>(memory);
  return nullptr;
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
  const auto* block = reinterpret_cast<const GlobalBlock*>(drop);
  if (block == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(block->files.size());
  if (index >= block->files.size()) return 0;
  const std::string& file = block->files[index];
  if (buffer == nullptr) return static_cast<UINT>(file.size());
  if (size == 0) return 0;
  // size - 1 leaves room for the terminating zero. For example, "/a/b.tvn" with size 5 copies
  // "/a/b" and returns 4.
  const std::size_t n = std::min<std::size_t>(file.size(), size - 1);
  std::memcpy(buffer, file.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  // When the medium names an owner, that owner is released and the memory is not freed here.
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    GlobalFree(medium->hGlobal);
  }
  *medium = STGMEDIUM{};
}

IDataObject* CreateFileListDataObject(const std::vector<std::string>& files, DataObjectFault fault) {
  return new FileListDataObject(files, fault);
}

BOOL PathIsDirectoryA(const char* path) {
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

const char* PathFindFileNameA(const char* path) {
  if (path == nullptr) return nullptr;
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    // A '/' counts only when something follows it, so a trailing slash never yields an empty name:
    // "/x/" gives "x/".
    if (*p == '/' && p[1] != '\0') name = p + 1;
  }
  return name;
}

const char* PathFindExtensionA(const char* path) {
  if (path == nullptr) return nullptr;
  const char* name = PathFindFileNameA(path);
  // The search starts at the file name, so dots in folder names are ignored. "/x.d/rec" has no
  // extension, and the result points at its terminator.
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? dot : name + std::strlen(name);
}

int lstrcmpA(const char* a, const char* b) {
  // A null argument compares as an empty string. The comparison is case-sensitive, and the result
  // is reduced to -1, 0 or 1.
  const int c = std::strcmp(a == nullptr ? "" : a, b == nullptr ? "" : b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* page) {
  if (page == nullptr) return nullptr;
  // Allocation uses nothrow, so running out of memory returns null. The copy outlives the caller's
  // struct, but the title and the counter pointer it holds still refer to the caller's storage.
  auto* created = new (std::nothrow) PropertySheetPage{*page};
  if (created == nullptr) return nullptr;
  PROPSHEETPAGEA& d = created->description;
  if ((d.dwFlags & PSP_USEREFPARENT) != 0 && d.pcRefParent != nullptr) ++*d.pcRefParent;
  // The callback receives the copy's address, which is the same address later messages carry.
  if ((d.dwFlags & PSP_USECALLBACK) != 0 && d.pfnCallback != nullptr) d.pfnCallback(nullptr, PSPCB_ADDREF, &d);
  return reinterpret_cast<HPROPSHEETPAGE>(created);
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  auto* p = reinterpret_cast<PropertySheetPage*>(page);
  if (p == nullptr) return FALSE;
  PROPSHEETPAGEA& d = p->description;
  // PSPCB_RELEASE is sent before the counter is lowered and before the copy is deleted, so the
  // callback still sees a valid description.
  if ((d.dwFlags & PSP_USECALLBACK) != 0 && d.pfnCallback != nullptr) d.pfnCallback(nullptr, PSPCB_RELEASE, &d);
  if ((d.dwFlags & PSP_USEREFPARENT) != 0 && d.pcRefParent != nullptr) --*d.pcRefParent;
  delete p;
  return TRUE;
}

HWND CreatePropertyPageDialog(HPROPSHEETPAGE page, HWND parent) {
  auto* p = reinterpret_cast<PropertySheetPage*>(page);
  if (p == nullptr) return nullptr;
  PROPSHEETPAGEA& d = p->description;
  // A callback that answers 0 to PSPCB_CREATE refuses the page, and no dialog is made.
  if ((d.dwFlags & PSP_USECALLBACK) != 0 && d.pfnCallback != nullptr && d.pfnCallback(nullptr, PSPCB_CREATE, &d) == 0) {
    return nullptr;
  }
  // pszTemplate carries an integer id through MAKEINTRESOURCEA: MAKEINTRESOURCEA(7) comes back as
  // 7.
  const auto template_id = static_cast<int>(reinterpret_cast<std::uintptr_t>(d.pszTemplate));
  // The copy's address goes in as the init parameter, so the page's procedure gets its description
  // with WM_INITDIALOG.
  return CreateDialogParamA(d.hInstance, template_id, parent, d.pfnDlgProc, reinterpret_cast<LPARAM>(&d));
}

std::string PropertyPageTitle(HPROPSHEETPAGE page) {
  const auto* p = reinterpret_cast<const PropertySheetPage*>(page);
  // A null page, or a page without a title, gives an empty string.
  return p == nullptr || p->description.pszTitle == nullptr ? std::string() : p->description.pszTitle;
}

}  // namespace platform
