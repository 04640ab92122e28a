// Damaged files: bytes of small valid recording files are changed at random (fixed seed), and the
// reader must always end with one of its result codes, never crash or read out of bounds, and on success
// hold only frames whose payloads lie inside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "shellext/file/file_read.hpp"
#include "shellext/file/tests/reader_test_support.hpp"
#include "testing/recording_file_writer.hpp"

namespace file {
namespace {

using testing_support::FileSpec;
using testing_support::FrameSpec;

// Serves one byte image from memory, so thousands of files need no disk.
class MemoryFile final : public OpenFile {
 public:
  explicit MemoryFile(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}
  bool Size(std::uint64_t& size) override {
    size = bytes_->size();
    return true;
  }
  bool Seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }
  bool Read(void* buffer, std::uint32_t count, std::uint32_t& done) override {
    const std::uint64_t available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    done = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
    if (done > 0) std::memcpy(buffer, bytes_->data() + position_, done);
    position_ += done;
    return true;
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::uint64_t position_ = 0;
};

bool IsResultCode(int code) {
  static const std::set<int> kNever = {3, 4, 8, 9, 16, 17, 18, 21, 23};
  return code == kCancelled || (code >= 0 && code <= 89 && !kNever.count(code));
}

FileSpec SmallFile() {
  FileSpec spec = file_test::OneFrame(FrameList::h264_frames, [](FrameSpec& f) {
    f.values = {1, 2};
    f.extradata = {7};
  });
  auto& recording = (*spec.devices)[0].recordings->at(0);
  FrameSpec jpeg;
  jpeg.list = FrameList::jpeg_frames;
  jpeg.payload = {4, 5};
  jpeg.quanttable1 = std::vector<std::uint8_t>(64, 3);
  recording.Tracks(TrackList::video_tracks)[0].frames.push_back(jpeg);
  testing_support::TrackSpec audio;
  audio.id = 2;
  audio.codecindices = {{1, 6, std::string("a")}};
  for (FrameList list : {FrameList::pcmu_frames, FrameList::pcma_frames, FrameList::g726_frames}) {
    FrameSpec f;
    f.list = list;
    f.payload = {9};
    audio.frames.push_back(f);
  }
  recording.Tracks(TrackList::audio_tracks).push_back(audio);
  testing_support::TrackSpec meta;
  meta.id = 3;
  FrameSpec m;
  m.list = FrameList::metadata_frames;
  m.format = 2;
  m.payload = {1, 1};
  meta.frames.push_back(m);
  recording.Tracks(TrackList::metadata_tracks).push_back(meta);
  spec.frame_gap = 3;
  return spec;
}

void Mutate(const std::vector<std::uint8_t>& original, const std::string& passphrase, int rounds, unsigned seed) {
  std::mt19937 rng(seed);
  auto current = std::make_shared<std::vector<std::uint8_t>>();
  FileRead reader([&current](const std::string&) { return std::make_unique<MemoryFile>(current); });
  std::map<int, int> seen;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> bytes = original;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 8) {
        case 0:  // cut the end off
          bytes.resize(rng() % (bytes.size() + 1));
          break;
        case 1:  // a byte of the trailer (the index length)
          if (bytes.size() >= 8) bytes[bytes.size() - 8 + rng() % 8] = static_cast<std::uint8_t>(rng());
          break;
        case 2:  // a small change of a byte
          if (!bytes.empty()) bytes[rng() % bytes.size()] += static_cast<std::uint8_t>(1 + rng() % 3);
          break;
        default:  // any byte, any value
          if (!bytes.empty()) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
          break;
      }
    }
    *current = std::move(bytes);
    file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
    const int code = reader.Open(passphrase, "memory", false, progress).get();
    ++seen[code];
    ASSERT_TRUE(IsResultCode(code)) << "round " << round << " code " << code;
    if (code != kReadOk) continue;
    EXPECT_EQ(progress->load(), 1.0f);
    // Every frame kept must point at a payload inside the file.
    for (const DEVICE& device : reader.devices_) {
      for (const RECORDING& recording : device.recordings) {
        for (const TRACK& track : recording.GetAllTracks()) {
          for (const auto& frame : track.frames) {
            std::vector<std::uint8_t> payload(frame->size);
            ASSERT_EQ(reader.ReadAt(frame->offset, frame->size, payload.data()), kReadAtOk) << "round " << round;
          }
        }
      }
    }
  }
  // The mutations reach far enough to fail in different places, and some files still read.
  EXPECT_GE(seen.size(), 8u);
}

TEST(FileReadMutations, PlainFileNeverCrashesAndAlwaysGivesACode) {
  const auto image = testing_support::BuildRecordingFile(SmallFile());
  Mutate(image.bytes, "", 3000, 20240611);
}

TEST(FileReadMutations, EncryptedFileNeverCrashesAndAlwaysGivesACode) {
  FileSpec spec = SmallFile();
  spec.passphrase = "mutations";
  const auto image = testing_support::BuildRecordingFile(spec);
  Mutate(image.bytes, spec.passphrase, 500, 7);
}

}  // namespace
}  // namespace file
