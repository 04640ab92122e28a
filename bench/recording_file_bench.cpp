// Opening a recording file of 1,000,000 frames over 8 tracks and building its model, against two
// floors measured in the same run: reading the same bytes in one piece and verifying the index buffer,
// and the honest floor of an open, which also verifies every frame buffer the index points to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/endian/conversion.hpp>

#include <fcntl.h>
#include <unistd.h>

#include "recording_file_generated.h"
#include "shellext/file/file_read.hpp"
#include "shellext/file/format.hpp"
#include "testing/recording_file_writer.hpp"

namespace {

constexpr std::uint64_t kTracks = 8;
constexpr std::uint64_t kFrames = 1000000;

struct BenchFile {
  std::string dir;
  std::string path;
  std::uint64_t size = 0;

  BenchFile() {
    char tmpl[] = "/tmp/recording_file_bench.XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    path = dir + "/large.tvn";
    testing_support::FileSpec spec;
    auto& recording = spec.devices->emplace_back().recordings->emplace_back();
    recording.token = 1;
    for (std::uint64_t t = 0; t < kTracks; ++t) {
      // Four video tracks (H.264), two audio (G.711), one metadata, one object detector.
      const file::TrackList list = t < 4   ? file::TrackList::video_tracks
                                   : t < 6 ? file::TrackList::audio_tracks
                                   : t < 7 ? file::TrackList::metadata_tracks
                                           : file::TrackList::objectdetector_tracks;
      const file::FrameList frames = t < 4   ? file::FrameList::h264_frames
                                     : t < 6 ? file::FrameList::pcmu_frames
                                     : t < 7 ? file::FrameList::metadata_frames
                                             : file::FrameList::objectdetector_frames;
      testing_support::TrackSpec track;
      track.id = t;
      track.token = "track" + std::to_string(t);
      track.codecindices = {{1, 3, std::string("profile=main")}};
      track.generated_count = kFrames / kTracks;
      track.generate = [frames](std::uint64_t i, testing_support::FrameSpec& f) {
        f.list = frames;
        f.codecindex = 1;
        f.time = 40 * i;
        f.keyframe = i % 50 == 0;
        f.payload.assign(16, static_cast<std::uint8_t>(i));
      };
      recording.Tracks(list).push_back(std::move(track));
    }
    const auto image = testing_support::WriteRecordingFile(path, spec);
    size = image.bytes.size();
  }
  ~BenchFile() { std::filesystem::remove_all(dir); }
};

const BenchFile& File() {
  static const BenchFile file;
  return file;
}

void ReadAll(int fd, std::uint8_t* out, std::uint64_t count, std::uint64_t at) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(at));
    if (n <= 0) std::abort();
    out += n;
    at += static_cast<std::uint64_t>(n);
    count -= static_cast<std::uint64_t>(n);
  }
}

void BM_OpenAndBuildModel(benchmark::State& state) {
  const BenchFile& f = File();
  for (auto _ : state) {
    auto reader = std::make_unique<file::FileRead>();
    file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
    const int code = reader->Open("", f.path, false, progress).get();
    if (code != 0) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(reader->devices_);
    // Only the open is measured: freeing the model is not part of it (nor of the floors).
    state.PauseTiming();
    reader.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = kFrames;
  state.counters["MB"] = static_cast<double>(f.size) / 1e6;
}

// Verifies a buffer in place when it is 8-aligned (as the verifiers require), else from an aligned copy.
template <class Verify>
bool VerifyAligned(const std::uint8_t* data, std::size_t size, std::vector<std::uint64_t>& scratch, Verify verify) {
  if (reinterpret_cast<std::uintptr_t>(data) % 8 == 0) return verify(data, size);
  scratch.resize(size / 8 + 1);
  std::memcpy(scratch.data(), data, size);
  return verify(reinterpret_cast<const std::uint8_t*>(scratch.data()), size);
}

// The floors' common start: the file's bytes in one read into `bytes` (allocated beforehand), and the
// index buffer at their end, 8-aligned as the verifiers require (in place, or copied into `scratch`
// where it lies misaligned), verified; the benchmark is marked failed when it does not verify.
std::span<const std::uint8_t> ReadFileAndVerifyIndex(benchmark::State& state, const BenchFile& f,
                                                     std::vector<std::uint8_t>& bytes,
                                                     std::vector<std::uint64_t>& scratch) {
  const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  ReadAll(fd, bytes.data(), f.size, 0);
  ::close(fd);
  const std::uint64_t n = boost::endian::load_little_u64(bytes.data() + f.size - 8);
  const std::uint8_t* index = bytes.data() + f.size - 8 - n;
  if (reinterpret_cast<std::uintptr_t>(index) % 8 != 0) {
    scratch.resize(n / 8 + 1);
    std::memcpy(scratch.data(), index, n);
    index = reinterpret_cast<const std::uint8_t*>(scratch.data());
  }
  if (!file::VerifyIndexBuffer(index, n)) state.SkipWithError("index does not verify");
  return {index, n};
}

// Floor: the file's bytes in one read into a buffer allocated beforehand, and the index buffer verified.
void BM_FloorReadBytesVerifyIndex(benchmark::State& state) {
  const BenchFile& f = File();
  std::vector<std::uint8_t> bytes(f.size);
  std::vector<std::uint64_t> scratch;
  for (auto _ : state) {
    ReadFileAndVerifyIndex(state, f, bytes, scratch);
  }
}

// The honest floor of an open: everything the reader must do at the least, none of the model. One read
// of the whole file into a buffer allocated beforehand, the index buffer verified, and every frame
// buffer the index points to verified (in place, or from an aligned copy where it lies misaligned).
void BM_FloorReadVerifyIndexAndFrames(benchmark::State& state) {
  const BenchFile& f = File();
  std::vector<std::uint8_t> bytes(f.size);
  std::vector<std::uint64_t> scratch;
  for (auto _ : state) {
    const std::span<const std::uint8_t> index = ReadFileAndVerifyIndex(state, f, bytes, scratch);
    std::vector<std::uint64_t> frame_scratch;
    const auto* root = flatbuffers::GetRoot<file::schema::Index>(index.data());
    std::uint64_t verified = 0;
    for (const auto* device : *root->devices()) {
      for (const auto* recording : *device->recordings()) {
        auto each = [&](const auto* tracks, auto list_of, auto table) {
          using Table = typename decltype(table)::type;
          if (tracks == nullptr) return;
          for (const auto* track : *tracks) {
            const auto* entries = list_of(*track);
            if (entries == nullptr) continue;
            for (const auto* e : *entries) {
              verified += VerifyAligned(bytes.data() + 16 + e->offset(), e->size(), frame_scratch,
                                        file::VerifyFrameBuffer<Table>);
            }
          }
        };
        using namespace file::schema;
        each(
            recording->video_tracks(), [](const Track& t) { return t.h264_frames(); }, std::type_identity<H264Frame>{});
        each(
            recording->audio_tracks(), [](const Track& t) { return t.pcmu_frames(); }, std::type_identity<PCMUFrame>{});
        each(
            recording->metadata_tracks(), [](const Track& t) { return t.metadata_frames(); },
            std::type_identity<MetadataFrame>{});
        each(
            recording->objectdetector_tracks(), [](const Track& t) { return t.objectdetector_frames(); },
            std::type_identity<ObjectDetectorFrame>{});
      }
    }
    if (verified != kFrames) state.SkipWithError("frames do not verify");
  }
}

BENCHMARK(BM_OpenAndBuildModel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorReadBytesVerifyIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorReadVerifyIndexAndFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
