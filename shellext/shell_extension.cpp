// CTavorinShellExtension: takes the selection from the shell and adds the page.
#include <cstring>
#include <new>

#include "shellext/tavorin_shell_extension.hpp"

namespace tavorinshell {

using namespace platform;

// Keeps, in files_, the dropped paths that are not directories and end in ".tvn". It returns S_OK
// when at least one is kept, E_FAIL when none is, and E_INVALIDARG when the list is empty or
// cannot be read.
HRESULT CTavorinShellExtension::Initialize(const ITEMIDLIST*, IDataObject* data, HKEY) noexcept {
  // The date controls are registered on every call, before the argument is checked.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  if (data == nullptr) return E_INVALIDARG;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (const HRESULT got = data->GetData(&format, &medium); FAILED(got)) {
    // Every other failure of GetData is reported as E_INVALIDARG.
    return got == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_INVALIDARG;
  }
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop == nullptr) {
    ReleaseStgMedium(&medium);
    return E_INVALIDARG;
  }
  HRESULT result = E_INVALIDARG;
  // The index 0xFFFFFFFF asks for the number of names, not a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count != 0) {
    try {
      for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (DragQueryFileA(drop, i, path, MAX_PATH) == 0) continue;
        if (PathIsDirectoryA(path)) continue;
        // The extension is the text from the last dot, so "a.TVN" and "a.tvn.bak" are both
        // skipped.
        if (lstrcmpA(PathFindExtensionA(path), ".tvn") != 0) continue;  // case-sensitive on purpose
        files_.emplace_back(path);
      }
      result = files_.empty() ? E_FAIL : S_OK;
    } catch (const std::bad_alloc&) {
      files_.clear();  // part of a selection would be a page of other files
      result = E_OUTOFMEMORY;
    }
  }
  // Reached on every path after a successful lock, the out-of-memory one included.
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return result;
}

HRESULT CTavorinShellExtension::AddPages(LPFNADDPROPSHEETPAGE add_page, LPARAM param) noexcept {
  // A call with nothing kept adds no page but still succeeds.
  if (files_.empty()) return S_OK;
  PropertyPageData* data = nullptr;
  try {
    // The page owns this copy; it is deleted here only when the page cannot be made, otherwise by
    // the release callback.
    data = new PropertyPageData(files_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  PROPSHEETPAGEA page;
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USEICONID | PSP_USETITLE | PSP_USEREFPARENT | PSP_USECALLBACK;
  page.hInstance = ModuleInstance();
  page.pszTemplate = MAKEINTRESOURCEA(IDD_PROPERTYPAGE);
  page.pszIcon = nullptr;
  page.pszTitle = "Tavorin";
  page.pfnDlgProc = PropertyPageDialogProc;
  page.lParam = reinterpret_cast<LPARAM>(data);
  page.pfnCallback = PropertyPageCallback;
  // The page holds the module's lock count, so the library stays loaded while any page exists.
  page.pcRefParent = ThisModule().LockCounter();
  const HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page);
  if (handle == nullptr) {
    delete data;
    return E_FAIL;
  }
  // Either way the call returns S_OK, since the page's data is freed by the callback.
  if (add_page == nullptr || !add_page(handle, param)) DestroyPropertySheetPage(handle);  // runs the release
  return S_OK;
}

}  // namespace tavorinshell
