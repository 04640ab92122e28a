#pragma once
// The recording-file property page of the shell: the COM class CTavorinShellExtension that the shell
// creates for a selection of ".tvn" files, and the page it adds. The page opens every file with its own
// file::FileRead on a worker thread and, once all have finished, fills its tree on the UI thread.
// Threads: the shell's UI thread runs the extension's methods, the dialog procedure and the page's
// release; the worker only appends readers and posts one message (see PropertyPageData).
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shellext/file/file_read.hpp"
#include "shellext/platform/com.hpp"
#include "shellext/platform/shell.hpp"

namespace tavorinshell {

// Identifies the class in the object map, the registry script and the approved-extensions value.
inline constexpr platform::CLSID CLSID_TavorinShellExtension{
    0x6F0C3A52, 0x9D41, 0x4E7B, {0xB2, 0xC8, 0x5A, 0x1E, 0x0D, 0x7F, 0x3B, 0x64}};

// Resources of the library.
inline constexpr int IDR_TAVORINSHELL = 101;  // registry script
inline constexpr int IDD_PROPERTYPAGE = 107;  // the page's dialog
inline constexpr int IDS_PROJNAME = 100;      // "Tavorin"
inline constexpr int IDC_TREE = 209;
inline constexpr int IDC_STATUS = 210;
// The worker's one message; the page posts it itself when no worker could start.
inline constexpr platform::UINT WM_FILESREAD = platform::WM_USER + 1;

class CTavorinShellExtension : public platform::IShellExtInit, public platform::IShellPropSheetExt {
 public:
  using Interfaces = platform::InterfaceList<platform::IShellExtInit, platform::IShellPropSheetExt>;
  using PrimaryInterface = platform::IShellExtInit;

  // Keeps the selected ".tvn" files (not directories; the extension's case must match).
  // E_OUTOFMEMORY (and no files kept) when their paths cannot be kept.
  platform::HRESULT Initialize(const platform::ITEMIDLIST* folder, platform::IDataObject* data,
                               platform::HKEY program_key) noexcept override;
  // Adds the "Tavorin" page when files were kept; E_OUTOFMEMORY when its data cannot be made.
  platform::HRESULT AddPages(platform::LPFNADDPROPSHEETPAGE add_page, platform::LPARAM param) noexcept override;
  platform::HRESULT ReplacePage(platform::UINT, platform::LPFNADDPROPSHEETPAGE, platform::LPARAM) override {
    return platform::E_NOTIMPL;
  }

  // Runs the registry script: registers when the flag is set, unregisters otherwise.
  static platform::HRESULT UpdateRegistry(bool do_register);

 protected:
  ~CTavorinShellExtension() = default;

 private:
  std::vector<std::string> files_;
};

// One per page: made by AddPages, destroyed by the page's release callback.
struct PropertyPageData {
  explicit PropertyPageData(std::vector<std::string> selected)
      : files(std::move(selected)), alive(std::make_shared<std::atomic<bool>>(false)) {}
  // Clears alive, joins the worker (which then closes every reader and posts nothing) and frees the
  // readers.
  ~PropertyPageData();
  PropertyPageData(const PropertyPageData&) = delete;
  PropertyPageData& operator=(const PropertyPageData&) = delete;

  std::vector<std::string> files;
  // True from the page's initialisation to its release; the worker reads it before every poll.
  std::shared_ptr<std::atomic<bool>> alive;
  std::thread worker;
  // Appended by the worker only, one per file in the order of files (fewer when there was no memory for
  // them); read on the UI thread after WM_FILESREAD or after the join. A file whose reading could not
  // start has an invalid future, and a null reader when not even the reader could be made.
  std::vector<std::pair<std::unique_ptr<file::FileRead>, std::future<int>>> readers;
};

// The page's callbacks; like every entry point of the library they let no exception out.
platform::UINT PropertyPageCallback(platform::HWND window, platform::UINT message,
                                    platform::PROPSHEETPAGEA* page) noexcept;
platform::INT_PTR PropertyPageDialogProc(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                         platform::LPARAM lparam) noexcept;
// Inserts the track with its codecs and total frame size under parent; null when an insertion fails
// (also for want of memory).
platform::HTREEITEM AddTrackItem(platform::HWND tree, platform::HTREEITEM parent, const file::TRACK& track) noexcept;

// The library's instance handle (its resources), set when it is loaded.
platform::HINSTANCE ModuleInstance();

}  // namespace tavorinshell
