// libtavorinshell.so through its exports, driven the way the shell drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shellext/host/shell_host.hpp"
#include "shellext/platform/registry.hpp"
#include "shellext/platform/window.hpp"
#include "shellext/tavorin_shell_extension.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/recording_file_samples.hpp"

namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The class id as a string names the approved value under the machine's approved-extensions key
// and forms the class key; backslashes separate the key levels.
const std::string kClsid = GuidToString(tavorinshell::CLSID_TavorinShellExtension);
const std::string kClassKey = "CLSID\\" + kClsid;
// The handler key under the .tvn extension; after registering, its default value is the class id.
const std::string kHandlerKey = ".tvn\\shellex\\PropertySheetHandlers\\TavorinShellExtension";

// One Extension is loaded for the whole suite and shared by every test. Each test resets the
// registry before and after, so one test's registrations never reach the next.
class ShellExtension : public ::testing::Test {
 protected:
  // A load failure is not raised here; each test's SetUp reports it with the loader's error.
  static void SetUpTestSuite() { extension_ = new shellhost::Extension(TAVORIN_SHELL_LIBRARY); }
  static void TearDownTestSuite() {
    delete extension_;
    extension_ = nullptr;
  }
  // The assertion stops a test whose library did not load before any call through the extension.
  void SetUp() override {
    ASSERT_TRUE(extension_->Loaded()) << extension_->Error();
    registry::Reset();
  }
  void TearDown() override {
    // A refusal hook set by a case of the insertion test would otherwise refuse items in later
    // tests.
    tree::SetInsertFailure(nullptr);
    registry::Reset();
  }
  shellhost::Extension& Ext() { return *extension_; }
  // Writes a recording file from `spec` into this test's own temporary directory and returns its
  // path.
  std::string Write(const std::string& name, const testing_support::FileSpec& spec) {
    std::string path = dir_.Path() + "/" + name;
    testing_support::WriteRecordingFile(path, spec);
    return path;
  }

  static shellhost::Extension* extension_;
  testing_support::TempDir dir_;
};
// Stays null until SetUpTestSuite runs.
shellhost::Extension* ShellExtension::extension_ = nullptr;

// Empty when the value named by the class id is absent, so EXPECT_FALSE on it checks for removal.
std::optional<std::string> Approved() {
  return registry::ReadString(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, kClsid);
}

// Registering a second time, through DllInstall(TRUE, ...), still leaves one approved value and
// one class. Unregistering removes the class and handler keys but keeps the PropertySheetHandlers
// key above them.
TEST_F(ShellExtension, RegisteringTwiceLeavesOneApprovedValueAndTheClass) {
  ASSERT_EQ(Ext().DllRegisterServer(), S_OK);
  ASSERT_EQ(Ext().DllInstall(TRUE, L"ignored"), S_OK);
  EXPECT_EQ(Approved(), "Tavorin Shell Extension");
  EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  const auto server = registry::ReadString(HKEY_CLASSES_ROOT, kClassKey + "\\InprocServer32", "");
  ASSERT_TRUE(server);
  // Only the file name is compared, because the full path depends on where the library was built.
  EXPECT_EQ(std::filesystem::path(*server).filename(), "libtavorinshell.so");
  EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, kHandlerKey, ""), kClsid);

  ASSERT_EQ(Ext().DllUnregisterServer(), S_OK);
  EXPECT_FALSE(Approved());
  EXPECT_FALSE(registry::KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_FALSE(registry::KeyExists(HKEY_CLASSES_ROOT, kHandlerKey));
  EXPECT_TRUE(registry::KeyExists(HKEY_CLASSES_ROOT, ".tvn\\shellex\\PropertySheetHandlers"));
}

// The approved value is deleted straight through the registry API, so unregistering meets it
// already missing.
TEST_F(ShellExtension, UnregisteringWithoutTheApprovedValueStillRemovesTheClass) {
  ASSERT_EQ(Ext().DllRegisterServer(), S_OK);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedExtensionsKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, kClsid.c_str()), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Ext().DllInstall(FALSE, nullptr), S_OK);
  EXPECT_FALSE(registry::KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  // Nothing registered at all: still S_OK.
  EXPECT_EQ(Ext().DllUnregisterServer(), S_OK);
}

// With machine writes denied, neither the approved value nor the class key is left behind.
TEST_F(ShellExtension, RegisteringWithoutWriteAccessIsDeniedAndRegistersNothing) {
  registry::DenyMachineWrites(true);
  EXPECT_EQ(Ext().DllRegisterServer(), E_ACCESSDENIED);
  EXPECT_FALSE(Approved());
  EXPECT_FALSE(registry::KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  // Unregistering reports no failure for the value it cannot delete.
  EXPECT_EQ(Ext().DllUnregisterServer(), S_OK);
}

// A denied unregistration leaves all three entries of an earlier registration in place.
TEST_F(ShellExtension, UnregisteringWithoutWriteAccessIsDeniedAndRemovesNothing) {
  ASSERT_EQ(Ext().DllRegisterServer(), S_OK);
  registry::DenyMachineWrites(true);
  EXPECT_EQ(Ext().DllUnregisterServer(), E_ACCESSDENIED);
  EXPECT_TRUE(Approved());
  EXPECT_TRUE(registry::KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_TRUE(registry::KeyExists(HKEY_CLASSES_ROOT, kHandlerKey));
}

// A class id other than the extension's is refused and leaves the out pointer null. A non-null
// outer object is refused as aggregation. Once every object is released, DllCanUnloadNow allows
// unloading.
TEST_F(ShellExtension, ClassObjectOnlyForItsClass) {
  void* object = nullptr;
  EXPECT_EQ(Ext().DllGetClassObject(IID_IUnknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(Ext().DllGetClassObject(tavorinshell::CLSID_TavorinShellExtension, IID_IClassFactory, &object), S_OK);
  auto* factory = static_cast<IClassFactory*>(object);
  IUnknown* outer = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&outer)), S_OK);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IShellExtInit, &object), CLASS_E_NOAGGREGATION);
  IShellPropSheetExt* sheet = nullptr;
  ASSERT_EQ(outer->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet)), S_OK);
  EXPECT_EQ(sheet->ReplacePage(0, nullptr, 0), E_NOTIMPL);
  sheet->Release();
  outer->Release();
  factory->Release();
  EXPECT_EQ(Ext().DllCanUnloadNow(), S_OK);
}

// Only the folder is created here; the .tvn paths are never written, so Initialize accepts a path
// by its lowercase .tvn ending and by not being a directory. For example, b.TVN is dropped, so the
// one item left makes the status its path. Four paths with one .txt give "3 Tavorin items".
TEST_F(ShellExtension, InitializeKeepsOnlyTvnFilesThatAreNotDirectories) {
  std::filesystem::create_directory(dir_.Path() + "/folder.tvn");
  const std::string a = dir_.Path() + "/a.tvn";
  struct Case {
    std::vector<std::string> files;
    HRESULT initialize;
    std::string status;
  };
  const std::vector<Case> cases{
      {{a, dir_.Path() + "/b.TVN"}, S_OK, a},
      {{a, dir_.Path() + "/c.tvn", dir_.Path() + "/d.tvn", dir_.Path() + "/e.txt"}, S_OK, "3 Tavorin items"},
      {{dir_.Path() + "/folder.tvn"}, E_FAIL, ""},
      {{dir_.Path() + "/noext", dir_.Path() + "/x.tvn.bak"}, E_FAIL, ""},
      {{}, E_INVALIDARG, ""},
  };
  for (const Case& c : cases) {
    const shellhost::PageView page = shellhost::ShowPage(Ext(), c.files);
    EXPECT_EQ(page.initialize, c.initialize) << ::testing::PrintToString(c.files);
    // Exactly one page is added when Initialize succeeded, none otherwise.
    EXPECT_EQ(page.pages, SUCCEEDED(c.initialize) ? 1 : 0);
    EXPECT_EQ(page.status, c.status);
    if (page.pages == 1) {
      EXPECT_EQ(page.title, "Tavorin");
    }
  }
  // A data object with no file list, or with memory that cannot be locked, is treated like an
  // empty selection.
  for (const DataObjectFault fault : {DataObjectFault::kNoFileList, DataObjectFault::kUnlockableMemory}) {
    IDataObject* data = CreateFileListDataObject({a}, fault);
    EXPECT_EQ(shellhost::ShowPage(Ext(), data).initialize, E_INVALIDARG);
    data->Release();
  }
}

// The page for all three sample files is the cameras tree followed by one leaf line for each of
// the other two files.
TEST_F(ShellExtension, PageShowsEveryFileItsDevicesRecordingsAndTracks) {
  const auto paths = testing_support::WriteSampleFiles(dir_.Path());
  const shellhost::PageView page = shellhost::ShowPage(Ext(), paths);
  ASSERT_TRUE(page.filled);
  EXPECT_EQ(page.status, "3 Tavorin items");
  EXPECT_THAT(page.tree,
              ElementsAre(  //
                  "cameras.tvn", "  Device: Gate camera", "    Address: http://192.0.2.10/onvif/device_service",
                  "    Recording: Gate main stream", "      Location: Gate", "      Track: VideoTrack1",
                  "        Codecs: H264,H264", "        Total size: 8000 bytes", "    Recording: Gate substream",
                  "      Track: VideoTrack2", "        Codecs: H264,H264", "        Total size: 1500 bytes",
                  "      Track: VideoTrack9", "        Codecs: METADATA,,H265", "        Total size: 0 bytes",
                  "  Device: Lobby camera", "    Address: http://192.0.2.20/onvif/device_service",
                  "    Recording: Lobby main stream", "      Location: Building A, ground floor",
                  "      Track: AudioTrack1", "        Codecs: PCMU,PCMA", "        Total size: 320 bytes",
                  "      Track: MetadataTrack1", "        Codecs: METADATA", "        Total size: 0 bytes",
                  "      Track: VideoTrack1", "        Codecs: H264,H264", "        Total size: 5000 bytes",
                  "encrypted.tvn", "  Encrypted file", "broken.tvn", "  Failed to open file error: 39"));
  // Files, devices, recordings and tracks are expanded; addresses, locations and leaves are not.
  EXPECT_THAT(page.expanded,
              ::testing::UnorderedElementsAre("cameras.tvn", "encrypted.tvn", "broken.tvn", "Device: Gate camera",
                                              "Device: Lobby camera", "Recording: Gate main stream",
                                              "Recording: Gate substream", "Recording: Lobby main stream",
                                              "Track: VideoTrack1", "Track: VideoTrack2", "Track: VideoTrack9",
                                              "Track: AudioTrack1", "Track: MetadataTrack1", "Track: VideoTrack1"));
}

TEST_F(ShellExtension, FailedInsertionsAreReportedInTheStatusAndTheRestIsShown) {
  const auto paths = testing_support::WriteSampleFiles(dir_.Path());  // cameras, encrypted, broken
  struct Case {
    std::size_t file;     // of the sample files
    std::string refused;  // text of the insertion that fails
    std::string status;
    std::size_t lines;  // tree lines left: the file's full page (28 lines for cameras) minus the refused subtree
  };
  // Each count is 28 minus the lines the refused item takes away. For example, "Device: Gate
  // camera" starts a block of 14 lines: the device and every line through its last track's size,
  // leaving 14. A file item that is refused leaves no lines at all.
  const std::vector<Case> cases{
      {0, "cameras.tvn", "FAILED to add file item", 0},
      {0, "Device: Gate camera", "FAILED to add device item item", 28 - 14},
      {0, "Address: http://192.0.2.20/onvif/device_service", "FAILED to add device address item item", 28 - 12},
      {0, "Recording: Gate substream", "FAILED to add recording item item", 28 - 7},
      {0, "Location: Gate", "FAILED to add recording location item item", 28 - 4},
      {0, "Track: AudioTrack1", "FAILED to add audio track item item", 28 - 3},
      // The track item stays; its codecs and size are not added.
      {0, "Codecs: METADATA", "FAILED to add metadata track item item", 28 - 2},
      {0, "Total size: 1500 bytes", "FAILED to add video track item item", 28 - 1},
      // The one leaf under a file that the reader could not open: the file item stays.
      {1, "Encrypted file", "FAILED to add encrypted file item", 1},
      {2, "Failed to open file error: 39", "FAILED to add file error item", 1},
  };
  for (const Case& c : cases) {
    // The hook refuses an insertion by returning true; here it refuses only the item whose text
    // matches the case.
    tree::SetInsertFailure([&c](int, const std::string& text) { return text == c.refused; });
    const shellhost::PageView page = shellhost::ShowPage(Ext(), {paths[c.file]});
    EXPECT_TRUE(page.filled) << c.refused;
    EXPECT_EQ(page.status, c.status) << c.refused;
    EXPECT_EQ(page.tree.size(), c.lines) << c.refused;
  }
}

// Counts this process's open descriptors whose link target equals `path`. A descriptor that closes
// during the scan gives an error and an empty path, so it is not counted. `path` must be canonical
// to match the link text.
int OpenDescriptorsOf(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == path) ++count;
  }
  return count;
}

// Each file has 200000 frames, so its reader is still at work when close_early ends the page. The
// tree stays empty while the status still counts both items. No message is posted after the
// release, and neither file is left open.
TEST_F(ShellExtension, ClosingThePageBeforeTheFilesAreReadPostsNothingAndClosesEveryReader) {
  testing_support::FileSpec spec;
  auto& recording = spec.devices->emplace_back().recordings->emplace_back();
  testing_support::TrackSpec track;
  track.generated_count = 200000;
  // Frame i is an H264 frame at time i with an 8-byte payload.
  track.generate = [](std::uint64_t i, testing_support::FrameSpec& f) {
    f.list = file::FrameList::h264_frames;
    f.time = i;
    f.payload.assign(8, 1);
  };
  recording.Tracks(file::TrackList::video_tracks).push_back(track);
  const std::string a = Write("a.tvn", spec);
  const std::string b = Write("b.tvn", spec);
  shellhost::ShowOptions options;
  options.close_early = true;
  options.release_before_destroy = true;
  const shellhost::PageView page = shellhost::ShowPage(Ext(), {a, b}, options);
  EXPECT_EQ(page.status, "2 Tavorin items");
  EXPECT_THAT(page.tree, IsEmpty());
  EXPECT_FALSE(page.message_after_release);
  EXPECT_EQ(OpenDescriptorsOf(std::filesystem::canonical(a).string()), 0);
  EXPECT_EQ(OpenDescriptorsOf(std::filesystem::canonical(b).string()), 0);
}

// Accepts the page and stores it in the HPROPSHEETPAGE that `param` points to; RefusePage declines
// every page.
BOOL KeepPage(HPROPSHEETPAGE page, LPARAM param) {
  *reinterpret_cast<HPROPSHEETPAGE*>(param) = page;
  return TRUE;
}
BOOL RefusePage(HPROPSHEETPAGE, LPARAM) { return FALSE; }

// DllCanUnloadNow reports S_FALSE while an instance, a server lock or a page still exists.
TEST_F(ShellExtension, LibraryStaysLoadedWhileAPageExistsAfterTheExtensionWasReleased) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(Ext().DllGetClassObject(tavorinshell::CLSID_TavorinShellExtension, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
            S_OK);
  IShellExtInit* init = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
  EXPECT_EQ(Ext().DllCanUnloadNow(), S_FALSE);
  // a.tvn is never written; Initialize accepts the path, and AddPages below makes a page without
  // reading it.
  IDataObject* data = CreateFileListDataObject({dir_.Path() + "/a.tvn"});
  ASSERT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
  data->Release();
  IShellPropSheetExt* sheet = nullptr;
  ASSERT_EQ(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet)), S_OK);
  EXPECT_EQ(sheet->AddPages(&RefusePage, 0), S_OK);  // a refused page is destroyed at once
  HPROPSHEETPAGE page = nullptr;
  ASSERT_EQ(sheet->AddPages(&KeepPage, reinterpret_cast<LPARAM>(&page)), S_OK);
  sheet->Release();
  init->Release();
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(Ext().DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  // The page keeps the library loaded on its own after the extension, the sheet and the factory
  // are released.
  EXPECT_EQ(Ext().DllCanUnloadNow(), S_FALSE);  // the page alone
  DestroyPropertySheetPage(page);               // released before its dialog was made: nothing to join or close
  EXPECT_EQ(Ext().DllCanUnloadNow(), S_OK);
}

}  // namespace
