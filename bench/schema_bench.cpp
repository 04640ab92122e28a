// A GetRecordings reply of 1,000 recordings with 4 tracks each: plain FlatBuffers verification of the
// body (the floor), our VerifyBody, and VerifyBody followed by the conversion into the client's structs.
// Then the registry side of a reply: taking a sequence number and posting a decoded reply.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>
#include <boost/asio/io_context.hpp>

#include "client/connection/registries.hpp"
#include "client/model/convert.hpp"
#include "client/model/verify_body.hpp"
#include "responses_generated.h"

namespace {

using namespace tavorin;

// Returns a copy of the finished buffer's bytes, so the result outlives the builder that owns the
// original memory.
std::vector<std::uint8_t> RecordingsReply(int recordings, int tracksPerRecording) {
  // 1 << 20 is only the builder's starting capacity; the builder grows past it as needed.
  flatbuffers::FlatBufferBuilder b(1 << 20);
  std::vector<flatbuffers::Offset<schema::Recording>> list;
  for (int r = 0; r < recordings; ++r) {
    std::vector<flatbuffers::Offset<schema::RecordingTrack>> tracks;
    // Strings, vectors and nested tables are created before the table that refers to them, because
    // FlatBuffers forbids starting one object while another is under construction.
    for (int t = 0; t < tracksPerRecording; ++t) {
      // Two file ids per track, the first varying with the track: track 2 gives 1002 and 2000.
      const auto files = b.CreateVector<std::uint64_t>({1000u + static_cast<unsigned>(t), 2000u});
      std::vector<schema::Block16> blockData{schema::Block16(1, 2)};
      const auto blocks = b.CreateVectorOfStructs(blockData);
      const auto codec = schema::CreateCodecEntry(b, 1, schema::Codec::H264, b.CreateString("profile-level-id=42"), 7);
      tracks.push_back(schema::CreateRecordingTrack(
          b, static_cast<std::uint32_t>(t), b.CreateString("track-" + std::to_string(t)), schema::TrackType::Video,
          b.CreateString("main stream"), false, false, true, 5, files, blocks, b.CreateVector(&codec, 1), 1, 2));
    }
    const auto params = b.CreateVectorOfStrings({"transport=tcp", "profile=1"});
    const auto sourceTrack = schema::CreateRecordingJobSourceTrack(b, 1, 0, params);
    const auto source = schema::CreateRecordingJobSource(b, 2, schema::RecordingJobSourceType::Receiver, 3,
                                                         b.CreateVector(&sourceTrack, 1));
    const auto job = schema::CreateRecordingJob(b, 4, b.CreateString("job"), true, 1, b.CreateVector(&source, 1));
    const auto trackVector = b.CreateVector(tracks);
    const auto jobs = b.CreateVector(&job, 1);
    // A struct is stored inline in the recording, so it is passed by pointer and needs no prior
    // creation.
    const schema::LatLong position(51.5, -0.1);
    list.push_back(schema::CreateRecording(b, static_cast<std::uint64_t>(r), b.CreateString("t1"),
                                           b.CreateString("Recording " + std::to_string(r)), b.CreateString("Site"),
                                           b.CreateString("A camera"), 0, b.CreateString("t6"), 86400, jobs,
                                           trackVector, nullptr, 0, false, false, 0.0, &position));
  }
  // Marks the response as the buffer's root; GetBufferPointer and GetSize are valid only after
  // Finish.
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(list)));
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

const std::vector<std::uint8_t>& Reply() {
  // 1000 recordings × 4 tracks = 4000 tracks, built once and shared by all the reply benchmarks.
  static const auto reply = RecordingsReply(1000, 4);
  return reply;
}

void BM_PlainVerify(benchmark::State& state) {
  const auto& body = Reply();
  for (auto _ : state) {
    flatbuffers::Verifier verifier(body.data(), body.size());
    // A null identifier skips the file-identifier check, so only the buffer's structure is
    // verified.
    benchmark::DoNotOptimize(verifier.VerifyBuffer<schema::GetRecordingsResponse>(nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_PlainVerify);

void BM_VerifyBody(benchmark::State& state) {
  const auto& body = Reply();
  for (auto _ : state) {
    benchmark::DoNotOptimize(client::VerifyBody<schema::GetRecordingsResponse>(body.data(), body.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_VerifyBody);

void BM_VerifyAndConvert(benchmark::State& state) {
  const auto& body = Reply();
  for (auto _ : state) {
    // The body is verified before GetRoot reads it below, in the same iteration.
    if (!client::VerifyBody<schema::GetRecordingsResponse>(body.data(), body.size())) {
      state.SkipWithError("verification failed");
      // Google Benchmark requires the loop to end after SkipWithError.
      break;
    }
    // A fresh vector each iteration, so the allocations made by the conversion are measured.
    std::vector<client::Recording> recordings;
    const auto error = client::ConvertRecordings(
        *flatbuffers::GetRoot<schema::GetRecordingsResponse>(body.data())->recordings(), recordings);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(recordings.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_VerifyAndConvert);

// The registries of one client without its connection.
class RegistryHost : public client::RegistryOwner, public std::enable_shared_from_this<RegistryHost> {
 public:
  // The io_context is held by reference, so it must outlive the host; each benchmark declares io
  // before host, which makes host destroyed first.
  explicit RegistryHost(boost::asio::io_context& io) : io_(io), registries_(*this, nullptr) {}
  // Pending entries are cancelled when the host goes away.
  ~RegistryHost() { Destroy(); }
  boost::asio::any_io_executor GetExecutor() override { return io_.get_executor(); }
  // weak_from_this works only because every host is created with make_shared.
  std::weak_ptr<RegistryOwner> GetWeakOwner() override { return weak_from_this(); }
  void Destroy() override { registries_.CancelAll(); }

  boost::asio::io_context& io_;
  client::ClientRegistries registries_;
};

// The sequence number of every request, with `range(0)` requests pending in one registry.
void BM_NextSequence(benchmark::State& state) {
  boost::asio::io_context io;
  auto host = std::make_shared<RegistryHost>(io);
  auto& registries = host->registries_;
  // Fills registryGetFiles_ with range(0) pending requests, each under a fresh sequence number,
  // before timing starts.
  for (int i = 0; i < state.range(0); ++i) registries.registryGetFiles_.AddFuture(registries.NextSequence());
  for (auto _ : state) benchmark::DoNotOptimize(registries.NextSequence());
  state.SetItemsProcessed(state.iterations());
}
// The runs with 0 and 64 pending requests show whether the pending entries change the cost of a
// new number.
BENCHMARK(BM_NextSequence)->Arg(0)->Arg(64);

// A decoded reply of 1,000 recordings handed to Post as a temporary, as the dispatcher does, and the
// posted delivery run (its request is no longer pending). The reply is built by copy each time.
void BM_PostRecordingsReply(benchmark::State& state) {
  const auto& body = Reply();
  std::vector<client::Recording> recordings;
  // Converted once, outside the loop; the returned error is ignored.
  client::ConvertRecordings(*flatbuffers::GetRoot<schema::GetRecordingsResponse>(body.data())->recordings(),
                            recordings);
  boost::asio::io_context io;
  auto host = std::make_shared<RegistryHost>(io);
  auto& registry = host->registries_.registryGetRecordings_;
  for (auto _ : state) {
    registry.Post(1, client::GETRECORDINGSRESPONSE(recordings));
    // Runs the ready handlers, including the posted delivery, without blocking.
    io.poll();
    // Once poll runs out of work the io_context is left stopped, so later polls would return at
    // once without this restart.
    io.restart();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostRecordingsReply)->Unit(benchmark::kMillisecond);

}  // namespace
