#pragma once
// What the page shows for the sample files (testing/recording_file_samples), written out by hand from
// the samples' contents, and the check that a partial page shows only lines of the whole one, in order.
// For the shell extension's tests; no state.
#include <algorithm>
#include <string>
#include <vector>

namespace shellext_test {

// The tree of cameras.tvn, the first sample file.
inline const std::vector<std::string>& CamerasTree() {
  static const std::vector<std::string> tree = {
      "cameras.tvn",
      "  Device: Gate camera",
      "    Address: http://192.0.2.10/onvif/device_service",
      "    Recording: Gate main stream",
      "      Location: Gate",
      "      Track: VideoTrack1",
      "        Codecs: H264,H264",
      "        Total size: 8000 bytes",
      "    Recording: Gate substream",
      "      Track: VideoTrack2",
      "        Codecs: H264,H264",
      "        Total size: 1500 bytes",
      "      Track: VideoTrack9",
      "        Codecs: METADATA,,H265",
      "        Total size: 0 bytes",
      "  Device: Lobby camera",
      "    Address: http://192.0.2.20/onvif/device_service",
      "    Recording: Lobby main stream",
      "      Location: Building A, ground floor",
      "      Track: AudioTrack1",
      "        Codecs: PCMU,PCMA",
      "        Total size: 320 bytes",
      "      Track: MetadataTrack1",
      "        Codecs: METADATA",
      "        Total size: 0 bytes",
      "      Track: VideoTrack1",
      "        Codecs: H264,H264",
      "        Total size: 5000 bytes",
  };
  return tree;
}

// The status text of a page on which inserting one kind of item failed, one per kind.
inline constexpr const char* kInsertionFailures[] = {
    "FAILED to add file item",
    "FAILED to add device item item",
    "FAILED to add device address item item",
    "FAILED to add recording item item",
    "FAILED to add recording location item item",
    "FAILED to add audio track item item",
    "FAILED to add metadata track item item",
    "FAILED to add video track item item",
    "FAILED to add encrypted file item",
    "FAILED to add file error item",
};

// Whether every line of `part` stands in `whole`, in the same order.
inline bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const std::string& line : part) {
    at = std::find(at, whole.end(), line);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

}  // namespace shellext_test
