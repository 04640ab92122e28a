#pragma once
// Headless stand-in for the shell interfaces a property-sheet extension meets: the data object with its
// CF_HDROP file list, global memory, the path helpers, the two extension interfaces and property-sheet
// pages with their callbacks. Data objects are reference counted like any COM object; page handles
// belong to whoever holds them until DestroyPropertySheetPage. Safe from any thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "shellext/platform/com.hpp"
#include "shellext/platform/registry.hpp"
#include "shellext/platform/window.hpp"

namespace platform {

// Global memory and the dropped-file list kept in it.
struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;
struct HDROP__;
using HDROP = HDROP__*;
// A block that holds a file list; freed by GlobalFree (or ReleaseStgMedium). Null without memory.
HGLOBAL GlobalAllocFileList(const std::vector<std::string>& files);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
// index 0xFFFFFFFF: the number of files. Otherwise copies file `index` into buffer (at most size - 1
// characters and a terminating zero) and returns the characters copied; with no buffer, the length the
// path needs. 0 when the index is out of range.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);

using CLIPFORMAT = std::uint16_t;
inline constexpr CLIPFORMAT CF_HDROP = 15;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t TYMED_HGLOBAL = 1;
struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  std::uint32_t dwAspect = 0;
  long lindex = -1;
  std::uint32_t tymed = 0;
};
struct STGMEDIUM {
  std::uint32_t tymed = 0;
  HGLOBAL hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
// Frees the medium's memory (unless an owner is named, which is released instead).
void ReleaseStgMedium(STGMEDIUM* medium);

inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
struct IDataObject : IUnknown {
  static constexpr const IID& kIid = IID_IDataObject;
  // Only the call the extension makes: the data in the requested format, in a medium the caller frees.
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;

 protected:
  ~IDataObject() = default;
};

// How a made-up data object misbehaves, for tests.
enum class DataObjectFault { kNone, kNoFileList, kUnlockableMemory };
// A data object holding files as the shell hands over a selection (CF_HDROP in global memory). The caller
// owns one reference.
IDataObject* CreateFileListDataObject(const std::vector<std::string>& files,
                                      DataObjectFault fault = DataObjectFault::kNone);

// Path helpers. Paths are POSIX paths: '/' separates their parts.
inline constexpr UINT MAX_PATH = 260;
BOOL PathIsDirectoryA(const char* path);
// The file name's last ".", or the terminating zero when it has none.
const char* PathFindExtensionA(const char* path);
const char* PathFindFileNameA(const char* path);
int lstrcmpA(const char* a, const char* b);

// Property-sheet pages.
struct PROPSHEETPAGEA;
using LPFNPSPCALLBACKA = UINT (*)(HWND window, UINT message, PROPSHEETPAGEA* page);
struct PROPSHEETPAGEA {
  std::uint32_t dwSize = sizeof(PROPSHEETPAGEA);
  std::uint32_t dwFlags = 0;
  HINSTANCE hInstance = nullptr;
  const char* pszTemplate = nullptr;  // a resource id through MAKEINTRESOURCEA
  const char* pszIcon = nullptr;
  const char* pszTitle = nullptr;
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;
  LPFNPSPCALLBACKA pfnCallback = nullptr;
  std::atomic<long>* pcRefParent = nullptr;  // raised while the page exists (PSP_USEREFPARENT)
};
inline const char* MAKEINTRESOURCEA(int id) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id)); }

inline constexpr std::uint32_t PSP_USEICONID = 0x04;
inline constexpr std::uint32_t PSP_USETITLE = 0x08;
inline constexpr std::uint32_t PSP_USEREFPARENT = 0x40;
inline constexpr std::uint32_t PSP_USECALLBACK = 0x80;
inline constexpr UINT PSPCB_ADDREF = 0;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

struct HPROPSHEETPAGE__;
using HPROPSHEETPAGE = HPROPSHEETPAGE__*;
using LPFNADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE page, LPARAM param);

// Copies the description; raises the parent's counter and sends PSPCB_ADDREF when asked to.
HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* page);
// Sends PSPCB_RELEASE, lowers the parent's counter and frees the page.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// What a property sheet does when it shows the page: PSPCB_CREATE, then the page's dialog from its
// template, whose procedure receives WM_INITDIALOG with the page's description. Null when refused.
HWND CreatePropertyPageDialog(HPROPSHEETPAGE page, HWND parent);
std::string PropertyPageTitle(HPROPSHEETPAGE page);

// The two interfaces of a property-sheet shell extension.
struct ITEMIDLIST;
inline constexpr IID IID_IShellExtInit{0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellPropSheetExt{0x000214E9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
struct IShellExtInit : IUnknown {
  static constexpr const IID& kIid = IID_IShellExtInit;
  virtual HRESULT Initialize(const ITEMIDLIST* folder, IDataObject* data, HKEY program_key) = 0;

 protected:
  ~IShellExtInit() = default;
};
struct IShellPropSheetExt : IUnknown {
  static constexpr const IID& kIid = IID_IShellPropSheetExt;
  virtual HRESULT AddPages(LPFNADDPROPSHEETPAGE add_page, LPARAM param) = 0;
  virtual HRESULT ReplacePage(UINT page_id, LPFNADDPROPSHEETPAGE replace_with, LPARAM param) = 0;

 protected:
  ~IShellPropSheetExt() = default;
};

}  // namespace platform
