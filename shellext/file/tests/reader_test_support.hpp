#pragma once
// Helpers shared by the reader's tests: running an Open to its end, a file opener that fails single
// operations, and small recording-file specs.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "shellext/file/file_read.hpp"
#include "testing/recording_file_writer.hpp"

namespace file_test {

struct Outcome {
  int code;
  float progress;
};

inline Outcome OpenAndWait(file::FileRead& reader, const std::string& path, const std::string& passphrase = "",
                           bool check_only = false) {
  file::Progress progress = std::make_shared<std::atomic<float>>(-1.0f);
  std::future<int> result = reader.Open(passphrase, path, check_only, progress);
  const int code = result.get();
  return {code, progress->load()};
}

// Operation numbers count from 1 in the order the reader issues them: for a plain file read 1 is the
// magic, 2 the reserved field, 3 the index length, 4 the index block, 5 on the frames; seek 1 goes to
// the start, 2 to the trailer, 3 to the index block, 4 on to the frames.
struct Faults {
  bool fail_size = false;
  int fail_seek = 0;
  int fail_read = 0;
  int short_read = 0;                     // this read stops one byte early
  std::function<void(int read)> on_read;  // runs before every read
};

inline Faults SizeFails() {
  Faults f;
  f.fail_size = true;
  return f;
}
inline Faults SeekFails(int n) {
  Faults f;
  f.fail_seek = n;
  return f;
}
inline Faults ReadFails(int n) {
  Faults f;
  f.fail_read = n;
  return f;
}
inline Faults ReadShort(int n) {
  Faults f;
  f.short_read = n;
  return f;
}

class FaultyFile final : public file::OpenFile {
 public:
  FaultyFile(std::unique_ptr<file::OpenFile> inner, Faults faults)
      : inner_(std::move(inner)), faults_(std::move(faults)) {}
  bool Size(std::uint64_t& size) override { return !faults_.fail_size && inner_->Size(size); }
  bool Seek(std::uint64_t position) override { return ++seeks_ != faults_.fail_seek && inner_->Seek(position); }
  bool Read(void* buffer, std::uint32_t count, std::uint32_t& done) override {
    const int n = ++reads_;
    if (faults_.on_read) faults_.on_read(n);
    if (n == faults_.fail_read) return false;
    if (n == faults_.short_read && count > 0) --count;
    return inner_->Read(buffer, count, done);
  }

 private:
  std::unique_ptr<file::OpenFile> inner_;
  Faults faults_;
  int seeks_ = 0;
  int reads_ = 0;
};

inline file::FileOpener FaultyOpener(Faults faults) {
  return [faults = std::move(faults)](const std::string& path) -> std::unique_ptr<file::OpenFile> {
    auto inner = file::OpenPosixFile(path);
    if (!inner) return nullptr;
    return std::make_unique<FaultyFile>(std::move(inner), faults);
  };
}

// One device (token 1) with one recording (token 1) holding one track (id 1) in the track list of
// `list`, with one frame of that list; edit may change the frame.
inline testing_support::FileSpec OneFrame(file::FrameList list,
                                          const std::function<void(testing_support::FrameSpec&)>& edit = {}) {
  testing_support::FrameSpec frame;
  frame.list = list;
  frame.payload = {1, 2, 3};
  if (edit) edit(frame);
  testing_support::TrackSpec track;
  track.id = 1;
  track.token = "t";
  track.codecindices = {{1, 3, std::string("p")}};
  track.frames.push_back(frame);
  testing_support::RecordingSpec recording;
  recording.token = 1;
  recording.Tracks(file::TrackListOf(list)).push_back(track);
  testing_support::DeviceSpec device;
  device.token = 1;
  device.recordings->push_back(recording);
  testing_support::FileSpec spec;
  spec.devices->push_back(device);
  return spec;
}

}  // namespace file_test
