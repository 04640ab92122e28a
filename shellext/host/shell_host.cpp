#include "shellext/host/shell_host.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "shellext/platform/window.hpp"
#include "shellext/tavorin_shell_extension.hpp"

namespace shellhost {

using namespace platform;

namespace {

template <class F>
void Find(void* handle, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (function == nullptr && error.empty()) error = std::string("missing export ") + name;
}

// Called from inside the extension, so it lets no exception out: a page there is no room for is refused
// (and the extension destroys it).
BOOL CollectPage(HPROPSHEETPAGE page, LPARAM param) noexcept {
  try {
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(param)->push_back(page);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// Closes the page as a property sheet does (the dialog goes first, then the page), also when reading
// the page back throws.
class ShownPage {
 public:
  explicit ShownPage(HPROPSHEETPAGE page) : page_(page) {}
  ~ShownPage() {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
    if (page_ != nullptr) DestroyPropertySheetPage(page_);
  }
  ShownPage(const ShownPage&) = delete;
  ShownPage& operator=(const ShownPage&) = delete;

  HWND Show() { return dialog_ = CreatePropertyPageDialog(page_, nullptr); }
  // A shell that releases the page first and destroys the dialog after: whether a message arrived
  // in between.
  bool ReleaseThenDestroy() {
    DestroyPropertySheetPage(std::exchange(page_, nullptr));
    MSG msg;
    const bool message = dialog_ != nullptr && GetMessageTimeout(&msg, dialog_, 0);
    if (dialog_ != nullptr) DestroyWindow(std::exchange(dialog_, nullptr));
    return message;
  }

 private:
  HPROPSHEETPAGE page_;
  HWND dialog_ = nullptr;
};

// Runs the dialog's messages until the page has had its one message or the time runs out.
bool RunUntilFilled(HWND dialog, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    MSG msg;
    if (left.count() <= 0 || !GetMessageTimeout(&msg, dialog, static_cast<int>(left.count()))) return false;
    DispatchMessageA(&msg);
    if (msg.message == tavorinshell::WM_FILESREAD) return true;
  }
}

}  // namespace

Extension::Extension(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return;
  }
  Find(handle_, "DllCanUnloadNow", DllCanUnloadNow, error_);
  Find(handle_, "DllGetClassObject", DllGetClassObject, error_);
  Find(handle_, "DllInstall", DllInstall, error_);
  Find(handle_, "DllMain", DllMain, error_);
  Find(handle_, "DllRegisterServer", DllRegisterServer, error_);
  Find(handle_, "DllUnregisterServer", DllUnregisterServer, error_);
  if (!error_.empty()) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

Extension::~Extension() {
  // Like the shell, unload only when the library agrees.
  if (handle_ != nullptr && DllCanUnloadNow() == S_OK) dlclose(handle_);
}

PageView ShowPage(Extension& extension, const std::vector<std::string>& files, const ShowOptions& options) {
  const std::unique_ptr<IDataObject, void (*)(IDataObject*)> data(CreateFileListDataObject(files),
                                                                  [](IDataObject* d) { d->Release(); });
  return ShowPage(extension, data.get(), options);
}

PageView ShowPage(Extension& extension, IDataObject* data, const ShowOptions& options) {
  PageView view;
  IClassFactory* factory = nullptr;
  view.get_class_object = extension.DllGetClassObject(tavorinshell::CLSID_TavorinShellExtension, IID_IClassFactory,
                                                      reinterpret_cast<void**>(&factory));
  if (FAILED(view.get_class_object)) return view;
  IShellExtInit* init = nullptr;
  view.create_instance = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init));
  factory->Release();
  if (FAILED(view.create_instance)) return view;
  view.initialize = init->Initialize(nullptr, data, nullptr);
  std::vector<HPROPSHEETPAGE> pages;
  if (SUCCEEDED(view.initialize)) {
    IShellPropSheetExt* sheet = nullptr;
    if (SUCCEEDED(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet)))) {
      view.add_pages = sheet->AddPages(&CollectPage, reinterpret_cast<LPARAM>(&pages));
      sheet->Release();
    }
  }
  // The shell lets go of the extension once it has its pages; the pages live on.
  init->Release();
  view.pages = static_cast<int>(pages.size());
  if (pages.empty()) return view;
  for (std::size_t i = 1; i < pages.size(); ++i) DestroyPropertySheetPage(pages[i]);
  ShownPage shown(pages.front());
  view.title = PropertyPageTitle(pages.front());

  const HWND dialog = shown.Show();
  view.dialog = dialog != nullptr;
  if (dialog != nullptr && !options.close_early) view.filled = RunUntilFilled(dialog, options.timeout);
  if (dialog != nullptr) {
    view.status = GetDlgItemText(dialog, tavorinshell::IDC_STATUS);
    view.tree = tree::Dump(GetDlgItem(dialog, tavorinshell::IDC_TREE));
    view.expanded = tree::ExpandedItems(GetDlgItem(dialog, tavorinshell::IDC_TREE));
  }
  if (options.release_before_destroy) view.message_after_release = shown.ReleaseThenDestroy();
  return view;
}

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace shellhost
