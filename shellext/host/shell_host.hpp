#pragma once
// Plays the shell's part for libtavorinshell.so: loads it, registers or unregisters it, hands it a
// selection of files through a data object, asks for its pages, shows the page's dialog and runs its
// message loop until the tree is filled, then reads the page back. Used by tavorinshell-host and the
// extension's tests. One thread drives everything (it is the page's UI thread).
#include <chrono>
#include <string>
#include <vector>

#include "shellext/platform/com.hpp"
#include "shellext/platform/shell.hpp"

namespace shellhost {

// The library's six exports, looked up by name.
class Extension {
 public:
  // Loads the library; Loaded() tells whether it worked, Error() why not.
  explicit Extension(const std::string& path);
  ~Extension();
  Extension(const Extension&) = delete;
  Extension& operator=(const Extension&) = delete;
  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

  platform::HRESULT (*DllCanUnloadNow)() = nullptr;
  platform::HRESULT (*DllGetClassObject)(platform::REFCLSID, platform::REFIID, void**) = nullptr;
  platform::HRESULT (*DllInstall)(platform::BOOL, const wchar_t*) = nullptr;
  platform::BOOL (*DllMain)(platform::HINSTANCE, unsigned long, void*) = nullptr;
  platform::HRESULT (*DllRegisterServer)() = nullptr;
  platform::HRESULT (*DllUnregisterServer)() = nullptr;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

struct ShowOptions {
  // Release the page as soon as its dialog exists, before the files are read.
  bool close_early = false;
  // Longest wait for the page to fill its tree.
  std::chrono::milliseconds timeout{60000};
  // Keep the dialog while the page is released (a shell that releases first): lets a caller see that no
  // message arrives after the release.
  bool release_before_destroy = false;
};

struct PageView {
  platform::HRESULT get_class_object = platform::S_OK;
  platform::HRESULT create_instance = platform::S_OK;
  platform::HRESULT initialize = platform::S_OK;
  platform::HRESULT add_pages = platform::S_OK;
  int pages = 0;        // pages the extension added
  std::string title;    // of the first page
  bool dialog = false;  // the page's dialog was created (without it there is nothing to read back)
  bool filled = false;  // the page's message arrived before the time-out
  bool message_after_release = false;
  std::string status;                 // control 210
  std::vector<std::string> tree;      // one item per line, two spaces per level
  std::vector<std::string> expanded;  // texts of the expanded items
};

// Selects files the way the shell does and shows the extension's first page.
PageView ShowPage(Extension& extension, const std::vector<std::string>& files, const ShowOptions& options = {});
// The same with a data object of the caller's.
PageView ShowPage(Extension& extension, platform::IDataObject* data, const ShowOptions& options = {});

// "0x80070005" and the like.
std::string HresultText(platform::HRESULT hr);

}  // namespace shellhost
