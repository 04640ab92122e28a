// The "Tavorin" page: its worker opens every file in the background; the UI thread fills the tree once
// every open has finished.
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "shellext/tavorin_shell_extension.hpp"
#include "utility/system_info.hpp"
#include "utility/thread_name.hpp"

namespace tavorinshell {

using namespace platform;

namespace {

constexpr int kPollMilliseconds = 40;
// Result shown for a file whose reading could not even start (no thread) or ended without a result
// code (out of memory); the reader's own codes are all positive.
constexpr int kNoResult = -1;

// What the worker owns; freed when it ends.
struct WorkerArguments {
  HWND window;
  PropertyPageData* data;
  std::vector<std::string> files;
  std::shared_ptr<std::atomic<bool>> alive;
};

std::future<int> Ready(int code) {
  std::promise<int> promise;
  promise.set_value(code);
  return promise.get_future();
}

void PropertyPageWorker(std::unique_ptr<WorkerArguments> args) {
  utility::SetThreadName("PropPageDlgProc");
  auto& readers = args->data->readers;
  readers.reserve(args->files.size());
  for (const std::string& path : args->files) {
    auto reader = std::make_unique<file::FileRead>();
    file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
    std::future<int> result;
    try {
      result = reader->Open("", path, false, progress);
    } catch (const std::system_error&) {
      result = Ready(kNoResult);
    }
    readers.emplace_back(std::move(reader), std::move(result));
  }
  while (args->alive->load()) {
    std::size_t ready = 0;
    while (ready < readers.size() &&
           readers[ready].second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      ++ready;
    }
    if (ready == readers.size()) break;
    utility::Sleep(kPollMilliseconds);
  }
  if (args->alive->load()) {
    PostMessageA(args->window, WM_FILESREAD, 0, reinterpret_cast<LPARAM>(args->data));
  } else {
    for (auto& entry : readers) entry.first->Close();
  }
}

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const std::string& text) {
  TVINSERTSTRUCTA insert;
  insert.hParent = parent;
  insert.hInsertAfter = parent == nullptr ? TVI_ROOT : TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = text.c_str();
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void Expand(HWND tree, HTREEITEM item) { SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }

void ShowStatus(HWND window, const char* text) { SetDlgItemTextA(window, IDC_STATUS, text); }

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

void AddDevice(HWND window, HWND tree, HTREEITEM file_item, const file::DEVICE& device) {
  const HTREEITEM device_item = InsertItem(tree, file_item, "Device: " + device.name);
  if (device_item == nullptr) return ShowStatus(window, "FAILED to add device item item");
  if (InsertItem(tree, device_item, "Address: " + device.address) == nullptr) {
    return ShowStatus(window, "FAILED to add device address item item");
  }
  for (const file::RECORDING& recording : device.recordings) {
    const HTREEITEM recording_item = InsertItem(tree, device_item, "Recording: " + recording.name);
    if (recording_item == nullptr) {
      ShowStatus(window, "FAILED to add recording item item");
      continue;
    }
    if (!recording.location.empty() && InsertItem(tree, recording_item, "Location: " + recording.location) == nullptr) {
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

void FillTree(HWND window, PropertyPageData& data) {
  const HWND tree = GetDlgItem(window, IDC_TREE);
  if (tree == nullptr) return ShowStatus(window, "Failed to retrieve tree dialog item");
  for (auto& [reader, result] : data.readers) {
    const HTREEITEM file_item = InsertItem(tree, nullptr, PathFindFileNameA(reader->Path().c_str()));
    if (file_item == nullptr) {
      ShowStatus(window, "FAILED to add file item");
      continue;
    }
    int code = kNoResult;
    try {
      code = result.get();
    } catch (const std::exception&) {
      // The reader ran out of memory: no code of its own.
    }
    if (code == file::kPassphraseMissing) {
      InsertItem(tree, file_item, "Encrypted file");
    } else if (code != file::kReadOk) {
      InsertItem(tree, file_item, "Failed to open file error: " + std::to_string(code));
    } else {
      for (const file::DEVICE& device : reader->devices_) AddDevice(window, tree, file_item, device);
    }
    Expand(tree, file_item);
  }
}

void InitPage(HWND window, PropertyPageData& data) {
  if (data.files.size() == 1) {
    PathSetDlgItemPathA(window, IDC_STATUS, data.files.front().c_str());
  } else {
    SetDlgItemTextA(window, IDC_STATUS, (std::to_string(data.files.size()) + " Tavorin items").c_str());
  }
  data.alive->store(true);
  if (data.worker.joinable()) return;  // a page starts its worker only once
  try {
    auto args = std::make_unique<WorkerArguments>(WorkerArguments{window, &data, data.files, data.alive});
    data.worker = std::thread(PropertyPageWorker, std::move(args));
  } catch (const std::exception&) {
    // No worker: the page stays with its status text and an empty tree.
  }
}

}  // namespace

PropertyPageData::~PropertyPageData() {
  alive->store(false);
  alive.reset();
  if (worker.joinable()) worker.join();
  readers.clear();  // each reader closes (waiting for its thread) as it goes
}

UINT PropertyPageCallback(HWND, UINT message, PROPSHEETPAGEA* page) {
  if (message == PSPCB_RELEASE && page != nullptr && page->lParam != 0) {
    delete reinterpret_cast<PropertyPageData*>(page->lParam);
    page->lParam = 0;
  }
  return 1;
}

INT_PTR PropertyPageDialogProc(HWND window, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEA*>(lparam);
    if (page != nullptr && page->lParam != 0) InitPage(window, *reinterpret_cast<PropertyPageData*>(page->lParam));
  } else if (message == WM_FILESREAD && lparam != 0) {
    FillTree(window, *reinterpret_cast<PropertyPageData*>(lparam));
  }
  return FALSE;
}

HTREEITEM AddTrackItem(HWND tree, HTREEITEM parent, const file::TRACK& track) {
  const HTREEITEM track_item = InsertItem(tree, parent, "Track: " + track.token);
  if (track_item == nullptr) return nullptr;
  std::string codecs;
  const char* separator = "";
  for (const file::CODECINDEX& index : track.codecindices) {
    codecs += separator;
    codecs += file::CodecName(index.codec);  // empty for a value outside the codec numbers
    separator = ",";
  }
  if (InsertItem(tree, track_item, "Codecs: " + codecs) == nullptr) return nullptr;
  std::uint64_t total = 0;
  for (const auto& frame : track.frames) total += frame->size;
  if (InsertItem(tree, track_item, "Total size: " + std::to_string(total) + " bytes") == nullptr) return nullptr;
  return track_item;
}

}  // namespace tavorinshell
