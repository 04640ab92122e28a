// The platform stand-ins behave as the extension's code expects of the system's interfaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shellext/platform/com.hpp"
#include "shellext/platform/registry.hpp"
#include "shellext/platform/shell.hpp"
#include "shellext/platform/window.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/failing_new.hpp"

namespace platform {
// The module object is a function-local static, made on its first call. The COM tests below read
// its lock count.
Module& ThisModule() {
  static Module module;
  return module;
}
}  // namespace platform

namespace {

using namespace platform;

// After Reset, the test creates a key with its missing parents, then finds the key and value again
// under different case. Deleting a tree removes its whole subtree but leaves the key's parent and
// the keys every fresh registry has.
TEST(Registry, KeysAndValuesAreCaseInsensitiveAndTreesDeleteWhole) {
  registry::Reset();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // sizeof counts the terminating zero, which ReadString drops, so the value reads back as
  // "lib.so".
  const char data[] = "lib.so";
  ASSERT_EQ(RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, "clsid\\{x}\\inprocserver32", "THREADINGMODEL"), "lib.so");
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{Y}", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_SUCCESS);
  EXPECT_FALSE(registry::KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32"));
  EXPECT_TRUE(registry::KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  EXPECT_TRUE(registry::KeyExists(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey));
}

// With machine writes denied, opening for KEY_SET_VALUE is refused. Opening for KEY_READ works,
// but a value set through that handle is still refused.
TEST(Registry, DeniedMachineWritesRefuseOpeningForWritingButNotForReadingInBothRoots) {
  registry::Reset();
  registry::DenyMachineWrites(true);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, 0, KEY_SET_VALUE, &key), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_SZ, nullptr, 0), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  // The classes are the machine's too: no key made, none deleted.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "a", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  // The refused create made no key, so opening "a" finds nothing.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "a", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(registry::KeyExists(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey));
  // Reset allows writes again, so later tests start with a writable registry.
  registry::Reset();
}

// A value holding a tab and a newline survives Save and Load. It is then found by a name in
// different case.
TEST(Registry, SavedFileLoadsBackWithEveryKeyAndValue) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/registry";
  registry::Reset();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const std::string odd = "tab\there\nnew line";
  RegSetValueExA(key, "{A} b", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.c_str()),
                 static_cast<DWORD>(odd.size() + 1));
  RegCloseKey(key);
  ASSERT_EQ(registry::Save(path), registry::StoreResult::kDone);
  registry::Reset();
  ASSERT_EQ(registry::Load(path), registry::StoreResult::kDone);
  EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, "{a} B"), odd);

  // Any text that isn't a saved registry makes the load fail.
  std::ofstream(path) << "something else\n";
  EXPECT_EQ(registry::Load(path), registry::StoreResult::kFailed);
  registry::Reset();
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned Mode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A registry with one key of its own, to see whether a load replaced it.
void MarkRegistry() {
  registry::Reset();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Marker", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(Registry, SaveReplacesTheFileWholeAndKeepsItsMode) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/registry";
  // umask can only be read by setting it, so it is set and then put back. With a mask of 022, the
  // first save makes the file 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  MarkRegistry();
  ASSERT_EQ(registry::Save(path), registry::StoreResult::kDone);
  EXPECT_EQ(Mode(path), 0666u & ~mask);
  // Each save replaces the file, yet the file keeps the mode set on it just before.
  for (const unsigned mode : {0600u, 0640u, 0604u}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(registry::Save(path), registry::StoreResult::kDone);
    EXPECT_EQ(Mode(path), mode);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // Only "registry" remains in the folder: the file written beside it was renamed over the path,
  // and no other file is left behind.
  EXPECT_EQ(names, std::vector<std::string>{"registry"});
  registry::Reset();
}

// A file that cannot be read to its end or is not a registry fails the load, which leaves the registry
// as it was.
TEST(Registry, FailedLoadLeavesTheRegistryAsItWas) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/registry";
  MarkRegistry();
  ASSERT_EQ(registry::Save(path), registry::StoreResult::kDone);
  const std::string saved = Contents(path);
  // The search starts at size - 2 to skip the final newline, so last_line is where the last line
  // begins. For "H\nK a\n", rfind('\n', 4) gives 1, so last_line is 2.
  const std::size_t last_line = saved.rfind('\n', saved.size() - 2) + 1;
  struct Case {
    const char* name;
    std::string contents;  // empty: the path names a folder
  };
  const Case cases[] = {
      {"a folder", ""},
      {"another header", "something else\n"},
      {"a line cut short", saved.substr(0, last_line + 5)},
      {"a line of another kind", saved + "X 80000000 -41\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all clears whatever the previous case left at the path, whether a file or a folder.
    std::filesystem::remove_all(path);
    if (c.contents.empty()) {
      std::filesystem::create_directory(path);
    } else {
      std::ofstream(path, std::ios::binary) << c.contents;
    }
    // Reset drops Marker, and the saved file holds Marker. Finding Marker after the load would
    // mean the failed load took in part of the file.
    registry::Reset();
    EXPECT_EQ(registry::Load(path), registry::StoreResult::kFailed);
    EXPECT_FALSE(registry::KeyExists(HKEY_CLASSES_ROOT, "Marker"));
  }
  registry::Reset();
}

// Every allocation of a load, a save and a registry call fails in turn: the call answers that it ran
// out of memory, and a load or save that does changes neither the registry nor the file.
TEST(Registry, AllocationFailuresAreAnsweredAndChangeNothing) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/registry";
  const std::string other = dir.Path() + "/other";
  registry::Reset();
  HKEY key = nullptr;
  // Twenty keys with values longer than a short string give a load or save many allocations to
  // fail in turn.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "CLSID\\{" + std::to_string(i) + "}\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string data = "a value long enough not to fit a short string " + std::to_string(i);
    ASSERT_EQ(RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ASSERT_EQ(registry::Save(path), registry::StoreResult::kDone);
  // full is the file of the 20-key registry. marked, saved to other, is the file of the
  // marker-only registry.
  const std::string full = Contents(path);
  MarkRegistry();
  ASSERT_EQ(registry::Save(other), registry::StoreResult::kDone);
  const std::string marked = Contents(other);

  std::size_t load_points = 0;
  // Each round fails a later allocation than the one before. The loop ends at the first load that
  // runs with no allocation failing, and that load must succeed.
  for (std::size_t nth = 1;; ++nth) {
    MarkRegistry();
    registry::StoreResult result;
    bool failed = false;
    {
      failing_new::Armed armed;
      // Only this block can fail an allocation. The count is set back to 0 before the block ends,
      // so the checks below allocate normally.
      failing_new::FailNth(nth);
      result = registry::Load(path);
      failed = failing_new::Failed();
      failing_new::FailNth(0);
    }
    if (!failed) {
      EXPECT_EQ(result, registry::StoreResult::kDone);
      break;
    }
    ++load_points;
    ASSERT_EQ(result, registry::StoreResult::kOutOfMemory) << nth;
    // A load that ran out of memory still leaves the marker registry in place.
    EXPECT_TRUE(registry::KeyExists(HKEY_CLASSES_ROOT, "Marker")) << nth;
  }
  // More than 20 failure points shows that the injected failures landed inside the load's own
  // work.
  EXPECT_GT(load_points, 20u);

  std::size_t save_points = 0;
  for (std::size_t nth = 1;; ++nth) {
    // Each round starts from the 20-key registry, so a finished save would change other from
    // marked to full.
    ASSERT_EQ(registry::Load(path), registry::StoreResult::kDone);
    registry::StoreResult result;
    bool failed = false;
    {
      failing_new::Armed armed;
      failing_new::FailNth(nth);
      result = registry::Save(other);
      failed = failing_new::Failed();
      failing_new::FailNth(0);
    }
    if (!failed) {
      EXPECT_EQ(result, registry::StoreResult::kDone);
      EXPECT_EQ(Contents(other), full);
      break;
    }
    ++save_points;
    ASSERT_EQ(result, registry::StoreResult::kOutOfMemory) << nth;
    // A save that ran out of memory leaves other byte for byte as it was.
    EXPECT_EQ(Contents(other), marked) << nth;
  }
  EXPECT_GT(save_points, 20u);

  for (std::size_t nth = 1;; ++nth) {
    LONG result;
    bool failed = false;
    {
      failing_new::Armed armed;
      failing_new::FailNth(nth);
      // A long path with missing parents allocates several times. Each failure must answer
      // ERROR_OUTOFMEMORY until one attempt runs clean and succeeds.
      result = RegCreateKeyExA(HKEY_CLASSES_ROOT, "A\\Path\\Of\\Keys\\Long Enough To Allocate", 0, nullptr, 0,
                               KEY_WRITE, nullptr, &key, nullptr);
      failed = failing_new::Failed();
      failing_new::FailNth(0);
    }
    if (!failed) {
      ASSERT_EQ(result, ERROR_SUCCESS);
      RegCloseKey(key);
      break;
    }
    ASSERT_EQ(result, ERROR_OUTOFMEMORY) << nth;
  }
  registry::Reset();
}

TEST(Shell, DataObjectHandsOverTheFileListAsTheShellDoes) {
  // The selection holds two paths. "/a/b.tvn" has 8 characters.
  IDataObject* data = CreateFileListDataObject({"/a/b.tvn", "/c"});
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char buffer[5];
  // A buffer of 5 holds four characters and the terminating zero.
  EXPECT_EQ(DragQueryFileA(drop, 0, buffer, sizeof buffer), 4u);  // cut to the buffer
  EXPECT_STREQ(buffer, "/a/b");
  EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), 8u);
  // Index 2 is past the two files, so nothing is copied and the answer is 0.
  EXPECT_EQ(DragQueryFileA(drop, 2, buffer, sizeof buffer), 0u);
  // The block is unlocked before ReleaseStgMedium frees it.
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  // Format 1 isn't CF_HDROP, so GetData refuses it and zeroes the medium, leaving nothing to
  // release.
  format.cfFormat = 1;
  EXPECT_NE(data->GetData(&format, &medium), S_OK);
  data->Release();
}

TEST(Shell, PathHelpers) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
  };
  // "/x.d/rec" has a dot only in a folder name, so it has no extension. "/x/.tvn" is all
  // extension.
  for (const Case& c : std::vector<Case>{{"/x/rec.tvn", "rec.tvn", ".tvn"},
                                         {"/x.d/rec", "rec", ""},
                                         {"rec.a.TVN", "rec.a.TVN", ".TVN"},
                                         {"/x/.tvn", ".tvn", ".tvn"}}) {
    EXPECT_STREQ(PathFindFileNameA(c.path), c.name) << c.path;
    EXPECT_STREQ(PathFindExtensionA(c.path), c.extension) << c.path;
  }
  // The comparison is case-sensitive.
  EXPECT_NE(lstrcmpA(".TVN", ".tvn"), 0);
  EXPECT_TRUE(PathIsDirectoryA("/"));
  EXPECT_FALSE(PathIsDirectoryA("/no/such/dir"));
}

// seen records, in order, every message the page's dialog procedure receives.
INT_PTR RecordingProc(HWND window, UINT message, WPARAM, LPARAM lparam);
std::vector<UINT> seen;
INT_PTR RecordingProc(HWND window, UINT message, WPARAM, LPARAM lparam) {
  seen.push_back(message);
  // lparam is the page description, so the title lands in control 1, where the test reads it back.
  if (message == WM_INITDIALOG) {
    auto* page = reinterpret_cast<PROPSHEETPAGEA*>(lparam);
    SetDlgItemTextA(window, 1, page->pszTitle);
  }
  return FALSE;
}

std::vector<UINT> callbacks;
// Answering 1 lets PSPCB_CREATE go through, so the page's dialog is made.
UINT RecordingCallback(HWND, UINT message, PROPSHEETPAGEA*) {
  callbacks.push_back(message);
  return 1;
}

// Control 1 shows the page title, and control 2 is the tree the tree test fills.
constexpr DialogControl kControls[] = {{1, "Static", 0, 0, 10, 10, WS_VISIBLE},
                                       {2, WC_TREEVIEWA, 0, 10, 10, 10, WS_VISIBLE}};
// Dialog 7 is the one MAKEINTRESOURCEA(7) names in the page test and the one the tree test creates
// directly.
constexpr DialogTemplate kDialogs[] = {{7, 100, 100, "MS Shell Dlg", 8, WS_CHILD, kControls}};
constexpr ModuleResources kResources{kDialogs, {}};

TEST(Window, PageDialogGetsItsDescriptionAndPostedMessagesDieWithTheWindow) {
  seen.clear();
  callbacks.clear();
  std::atomic<long> parent_count{0};
  PROPSHEETPAGEA description;
  description.dwFlags = PSP_USECALLBACK | PSP_USEREFPARENT | PSP_USETITLE;
  // The instance handle is the resource table's address, and the dialog is built from that table.
  description.hInstance = reinterpret_cast<HINSTANCE>(const_cast<ModuleResources*>(&kResources));
  description.pszTemplate = MAKEINTRESOURCEA(7);
  description.pszTitle = "Title";
  description.pfnDlgProc = RecordingProc;
  description.pfnCallback = RecordingCallback;
  description.pcRefParent = &parent_count;
  const HPROPSHEETPAGE page = CreatePropertySheetPageA(&description);
  // PSP_USEREFPARENT raises the parent counter while the page exists. The callback has already
  // received PSPCB_ADDREF.
  EXPECT_EQ(parent_count.load(), 1);
  const HWND dialog = CreatePropertyPageDialog(page, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetDlgItemText(dialog, 1), "Title");

  // A posted message is queued for the dialog. It is taken once and dispatched, after which the
  // queue is empty.
  ASSERT_TRUE(PostMessageA(dialog, WM_USER + 1, 0, 5));
  MSG msg;
  ASSERT_TRUE(GetMessageTimeout(&msg, dialog, 1000));
  DispatchMessageA(&msg);
  EXPECT_FALSE(GetMessageTimeout(&msg, dialog, 0));

  // This message is queued and then dropped when the window is destroyed, so seen never records
  // WM_USER + 2.
  PostMessageA(dialog, WM_USER + 2, 0, 0);
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(PostMessageA(dialog, WM_USER + 1, 0, 0));
  EXPECT_FALSE(GetMessageTimeout(&msg, dialog, 0));
  DestroyPropertySheetPage(page);
  EXPECT_EQ(parent_count.load(), 0);
  // The procedure saw init, the one dispatched message and its destruction. The callback saw
  // add-ref, create and release, in that order.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_INITDIALOG, WM_USER + 1, WM_DESTROY}));
  EXPECT_EQ(callbacks, (std::vector<UINT>{PSPCB_ADDREF, PSPCB_CREATE, PSPCB_RELEASE}));
}

// Top-level items go in with TVI_ROOT and children are appended with TVI_LAST. The item handle
// comes back as the message's result.
HTREEITEM Insert(HWND tree, HTREEITEM parent, const char* text) {
  TVINSERTSTRUCTA insert;
  insert.hParent = parent;
  insert.hInsertAfter = parent == nullptr ? TVI_ROOT : TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = text;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

TEST(Window, TreeKeepsChildrenInOrderAndCanRefuseInsertions) {
  const HWND dialog = CreateDialogParamA(reinterpret_cast<HINSTANCE>(const_cast<ModuleResources*>(&kResources)), 7,
                                         nullptr, nullptr, 0);
  const HWND tree = GetDlgItem(dialog, 2);
  const HTREEITEM a = Insert(tree, nullptr, "a");
  const HTREEITEM b = Insert(tree, a, "b");
  // c goes under b and d goes after b under a, so the dump shows children in the order they were
  // inserted.
  Insert(tree, b, "c");
  Insert(tree, a, "d");
  Insert(tree, nullptr, "e");
  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b)));
  // The predicate refuses only the item named "f", so that insertion returns null and leaves the
  // tree unchanged.
  tree::SetInsertFailure([](int, const std::string& text) { return text == "f"; });
  EXPECT_EQ(Insert(tree, a, "f"), nullptr);
  // Clearing the predicate lets later insertions through.
  tree::SetInsertFailure(nullptr);
  // Each level of depth adds two spaces of indent.
  EXPECT_EQ(tree::Dump(tree), (std::vector<std::string>{"a", "  b", "    c", "  d", "e"}));
  EXPECT_EQ(tree::ExpandedItems(tree), std::vector<std::string>{"b"});
  // The template has no control 3.
  EXPECT_EQ(GetDlgItem(dialog, 3), nullptr);
  DestroyWindow(dialog);
}

struct IFirst : IUnknown {
  // These test interfaces use made-up IIDs, 1 and 2.
  static constexpr IID kIid{1, 0, 0, {}};
  virtual int First() = 0;

 protected:
  ~IFirst() = default;
};
struct ISecond : IUnknown {
  static constexpr IID kIid{2, 0, 0, {}};
  virtual int Second() = 0;

 protected:
  ~ISecond() = default;
};
class Both : public IFirst, public ISecond {
 public:
  using Interfaces = InterfaceList<IFirst, ISecond>;
  using PrimaryInterface = IFirst;
  int First() override { return 1; }
  int Second() override { return 2; }
};

TEST(Com, ObjectsLockTheModuleAndAggregatedOnesDelegateToTheOuterObject) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CreateComInstance<Both>(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // While the object lives it holds one lock on the module, and it gives that lock back at its
  // last Release.
  EXPECT_EQ(ThisModule().GetLockCount(), 1);
  ISecond* second = nullptr;
  ASSERT_EQ(unknown->QueryInterface(ISecond::kIid, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(second->Second(), 2);
  void* none = nullptr;
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  // The answer is 1 because unknown still holds its own reference to the same object.
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(ThisModule().GetLockCount(), 0);

  // The aggregated object's interfaces count on the outer object.
  IUnknown* outer = nullptr;
  ASSERT_EQ(CreateComInstance<Both>(nullptr, IID_IUnknown, reinterpret_cast<void**>(&outer)), S_OK);
  IUnknown* inner = nullptr;
  // An object made inside an outer one may hand out only IUnknown, so any other IID is refused.
  EXPECT_EQ(CreateComInstance<Both>(outer, IFirst::kIid, reinterpret_cast<void**>(&inner)), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(CreateComInstance<Both>(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  IFirst* first = nullptr;
  ASSERT_EQ(inner->QueryInterface(IFirst::kIid, reinterpret_cast<void**>(&first)), S_OK);
  // Interfaces handed out by the aggregated object count on the outer object.
  EXPECT_EQ(first->Release(), 1u);  // the outer object's count: the inner's own reference is separate
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(outer->Release(), 0u);
  EXPECT_EQ(ThisModule().GetLockCount(), 0);

  CachedClassFactory factory(ThisModule(), &CreateComInstance<Both>);
  // LockServer raises the module's lock count while no object exists, and LockServer(FALSE) gives
  // the lock back.
  factory.LockServer(TRUE);
  EXPECT_EQ(ThisModule().GetLockCount(), 1);
  factory.LockServer(FALSE);
  // The fields are printed as fixed-width hex. Data2 0x12 becomes "0012", and the eight bytes are
  // split two and six.
  EXPECT_EQ(GuidToString(GUID{0x1234ABCD, 0x12, 0xAB, {1, 2, 3, 4, 5, 6, 7, 0xFF}}),
            "{1234ABCD-0012-00AB-0102-0304050607FF}");
}

}  // namespace
