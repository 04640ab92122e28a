// The "Tavorin" page: its worker opens every file in the background; the UI thread fills the tree once
// every open has finished.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "shellext/tavorin_shell_extension.hpp"
#include "utility/system_info.hpp"
#include "utility/thread_name.hpp"

namespace tavorinshell {

using namespace platform;

namespace {

constexpr int kPollMilliseconds = 40;
// Result shown for a file whose reading could not even start (no thread, no memory) or ended without a
// result code (out of memory); the reader's own codes are all positive.
constexpr int kNoResult = -1;

// What the worker owns; freed when it ends.
struct WorkerArguments {
  HWND window;
  PropertyPageData* data;
  std::vector<std::string> files;
  std::shared_ptr<std::atomic<bool>> alive;
};

// A file whose reading did not start has no future; nothing is left to wait for.
bool Finished(const std::future<int>& result) {
  return !result.valid() || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Gives every file its reader, in the order of the files. A file whose reader cannot be made or started
// keeps an empty entry (it shows kNoResult); without room for the entries there are none at all.
void StartReaders(WorkerArguments& args) noexcept {
  auto& readers = args.data->readers;
  try {
    readers.reserve(args.files.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  for (const std::string& path : args.files) {
    std::unique_ptr<file::FileRead> reader;
    std::future<int> result;
    try {
      reader = std::make_unique<file::FileRead>();
      file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
      result = reader->Open("", path, false, progress);
    } catch (const std::exception&) {
      // No thread, or no memory to start one.
    }
    readers.emplace_back(std::move(reader), std::move(result));  // within the reserved room
  }
}

void PropertyPageWorker(std::unique_ptr<WorkerArguments> args) noexcept {
  try {
    utility::SetThreadName("PropPageDlgProc");
  } catch (const std::bad_alloc&) {
    // The name only serves debuggers.
  }
  StartReaders(*args);
  auto& readers = args->data->readers;
  while (args->alive->load()) {
    std::size_t ready = 0;
    while (ready < readers.size() && Finished(readers[ready].second)) ++ready;
    if (ready == readers.size()) break;
    utility::Sleep(kPollMilliseconds);
  }
  if (args->alive->load()) {
    PostMessageA(args->window, WM_FILESREAD, 0, reinterpret_cast<LPARAM>(args->data));
  } else {
    for (auto& entry : readers) {
      if (entry.first) entry.first->Close();
    }
  }
}

// Null when the insertion fails.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const char* text) noexcept {
  TVINSERTSTRUCTA insert;
  insert.hParent = parent;
  insert.hInsertAfter = parent == nullptr ? TVI_ROOT : TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = text;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// An item "label" + value; without memory for its text the insertion fails like any other.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const char* label, const std::string& value) noexcept {
  try {
    return InsertItem(tree, parent, (label + value).c_str());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void Expand(HWND tree, HTREEITEM item) noexcept {
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

void ShowStatus(HWND window, const char* text) noexcept { SetDlgItemTextA(window, IDC_STATUS, text); }

struct TrackListItem {
  file::TrackList list;
  const char* failure;
};
// The kinds of track the page shows, in the order it shows them.
constexpr TrackListItem kShownTracks[] = {
    {file::TrackList::audio_tracks, "FAILED to add audio track item item"},
    {file::TrackList::metadata_tracks, "FAILED to add metadata track item item"},
    {file::TrackList::video_tracks, "FAILED to add video track item item"},
};

void AddDevice(HWND window, HWND tree, HTREEITEM file_item, const file::DEVICE& device) noexcept {
  const HTREEITEM device_item = InsertItem(tree, file_item, "Device: ", device.name);
  if (device_item == nullptr) return ShowStatus(window, "FAILED to add device item item");
  if (InsertItem(tree, device_item, "Address: ", device.address) == nullptr) {
    return ShowStatus(window, "FAILED to add device address item item");
  }
  for (const file::RECORDING& recording : device.recordings) {
    const HTREEITEM recording_item = InsertItem(tree, device_item, "Recording: ", recording.name);
    if (recording_item == nullptr) {
      ShowStatus(window, "FAILED to add recording item item");
      continue;
    }
    if (!recording.location.empty() && InsertItem(tree, recording_item, "Location: ", recording.location) == nullptr) {
      ShowStatus(window, "FAILED to add recording location item item");
      continue;
    }
    for (const TrackListItem& shown : kShownTracks) {
      for (const file::TRACK& track : recording.Tracks(shown.list)) {
        const HTREEITEM track_item = AddTrackItem(tree, recording_item, track);
        if (track_item == nullptr) {
          ShowStatus(window, shown.failure);
          continue;
        }
        Expand(tree, track_item);
      }
    }
    Expand(tree, recording_item);
  }
  Expand(tree, device_item);
}

// The file's result code; kNoResult when its reading did not start or ended without one.
int ResultOf(std::pair<std::unique_ptr<file::FileRead>, std::future<int>>& entry) noexcept {
  if (!entry.second.valid()) return kNoResult;
  try {
    return entry.second.get();
  } catch (const std::exception&) {
    return kNoResult;  // the reader ran out of memory: no code of its own
  }
}

void FillTree(HWND window, PropertyPageData& data) noexcept {
  const HWND tree = GetDlgItem(window, IDC_TREE);
  if (tree == nullptr) return ShowStatus(window, "Failed to retrieve tree dialog item");
  for (std::size_t i = 0; i < data.files.size(); ++i) {
    const HTREEITEM file_item = InsertItem(tree, nullptr, PathFindFileNameA(data.files[i].c_str()));
    if (file_item == nullptr) {
      ShowStatus(window, "FAILED to add file item");
      continue;
    }
    const int code = i < data.readers.size() ? ResultOf(data.readers[i]) : kNoResult;
    if (code == file::kPassphraseMissing) {
      if (InsertItem(tree, file_item, "Encrypted file") == nullptr) {
        ShowStatus(window, "FAILED to add encrypted file item");
      }
    } else if (code != file::kReadOk) {
      char text[64];
      std::snprintf(text, sizeof text, "Failed to open file error: %d", code);
      if (InsertItem(tree, file_item, text) == nullptr) {
        ShowStatus(window, "FAILED to add file error item");
      }
    } else {
      for (const file::DEVICE& device : data.readers[i].first->devices_) AddDevice(window, tree, file_item, device);
    }
    Expand(tree, file_item);
  }
}

void InitPage(HWND window, PropertyPageData& data) noexcept {
  if (data.files.size() == 1) {
    PathSetDlgItemPathA(window, IDC_STATUS, data.files.front().c_str());
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%zu Tavorin items", data.files.size());
    SetDlgItemTextA(window, IDC_STATUS, text);
  }
  data.alive->store(true);
  if (data.worker.joinable()) return;  // a page starts its worker only once
  try {
    auto args = std::make_unique<WorkerArguments>(WorkerArguments{window, &data, data.files, data.alive});
    data.worker = std::thread(PropertyPageWorker, std::move(args));
    return;
  } catch (const std::exception&) {
    // No worker (no thread, or no memory for one): handled below.
  }
  // No file can be read: said at once, the way the worker says it, with every file's result kNoResult.
  // Without room for the message the tree is filled here, so that the page says it all the same.
  if (!PostMessageA(window, WM_FILESREAD, 0, reinterpret_cast<LPARAM>(&data))) FillTree(window, data);
}

}  // namespace

PropertyPageData::~PropertyPageData() {
  alive->store(false);
  alive.reset();
  if (worker.joinable()) worker.join();
  readers.clear();  // each reader closes (waiting for its thread) as it goes
}

UINT PropertyPageCallback(HWND, UINT message, PROPSHEETPAGEA* page) noexcept {
  if (message == PSPCB_RELEASE && page != nullptr && page->lParam != 0) {
    delete reinterpret_cast<PropertyPageData*>(page->lParam);
    page->lParam = 0;
  }
  return 1;
}

INT_PTR PropertyPageDialogProc(HWND window, UINT message, WPARAM, LPARAM lparam) noexcept {
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEA*>(lparam);
    if (page != nullptr && page->lParam != 0) InitPage(window, *reinterpret_cast<PropertyPageData*>(page->lParam));
  } else if (message == WM_FILESREAD && lparam != 0) {
    FillTree(window, *reinterpret_cast<PropertyPageData*>(lparam));
  }
  return FALSE;
}

HTREEITEM AddTrackItem(HWND tree, HTREEITEM parent, const file::TRACK& track) noexcept {
  const HTREEITEM track_item = InsertItem(tree, parent, "Track: ", track.token);
  if (track_item == nullptr) return nullptr;
  std::string codecs;
  try {
    const char* separator = "";
    for (const file::CODECINDEX& index : track.codecindices) {
      codecs += separator;
      codecs += file::CodecName(index.codec);  // empty for a value outside the codec numbers
      separator = ",";
    }
  } catch (const std::bad_alloc&) {
    return nullptr;  // as if the codecs' insertion had failed
  }
  if (InsertItem(tree, track_item, "Codecs: ", codecs) == nullptr) return nullptr;
  std::uint64_t total = 0;
  for (const auto& frame : track.frames) total += frame->size;
  char text[64];
  std::snprintf(text, sizeof text, "Total size: %llu bytes", static_cast<unsigned long long>(total));
  if (InsertItem(tree, track_item, text) == nullptr) return nullptr;
  return track_item;
}

}  // namespace tavorinshell
