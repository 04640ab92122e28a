// A subscription snapshot of a realistic server (1,000 recordings with two tracks and a job each, 200
// receivers, 100 users in 20 groups, 50 ONVIF users, 200 files, 20 layouts and maps, 20 nodes, plug-ins,
// event actions, displays, bookmarks and schedules, and 500 log lines) built by the state builder from
// the native ServerState and read back into a SUBSCRIBERESPONSE. The floor
// is plain FlatBuffers verification of the same buffer in the same run: read-back (verify + read every
// list) should stay within about 3x of it. The same body dispatched as a SUBSCRIBE reply frame, up to
// the future that it completes, is measured against the same floor.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>
#include <boost/asio/io_context.hpp>

#include "client/connection/quiet_client.hpp"
#include "client/model/records_state.hpp"
#include "client/model/server_state.hpp"
#include "client/model/verify_body.hpp"
#include "state_generated.h"
#include "testing/fake_server.hpp"

namespace {

using namespace tavorin;

// The native server state, filled through its members as an application would.
const client::ServerState& Sample() {
  static const client::ServerState state = [] {
    client::ServerState s;
    s.text1 = "t1";
    s.text2 = "t2";
    s.text3 = "t3";
    s.text4 = "t4";
    s.version = VersionTriple(2, 4, 1000);
    s.textList1 = {"a", "b"};
    s.textList2 = {"c"};
    for (std::uint64_t i = 0; i < 50; ++i) s.onvifUsers.push_back({i + 1, "onvif-" + std::to_string(i), 2});
    for (std::uint64_t i = 0; i < 20; ++i) {
      client::Group g;
      g.token = i + 1;
      g.name = "group-" + std::to_string(i);
      g.list = {1, 2, 3};
      g.flag3 = true;
      s.groups.push_back(g);
    }
    for (std::uint64_t i = 0; i < 100; ++i) s.users.push_back({i + 1, "user-" + std::to_string(i), i % 20 + 1, {1, 2}});
    for (std::uint64_t i = 0; i < 200; ++i) {
      s.files.push_back(
          {i + 1, "/mnt/" + std::to_string(i), "/data/" + std::to_string(i) + ".tvn", 64, 1 << 20, true, 1, 1});
      s.receivers.push_back(
          {i + 1, 1, "rtsp://10.0.0." + std::to_string(i) + "/stream", false, "", "", {"a=1", "b=2"}, 0});
    }
    s.recordings = testing_support::SampleRecordings(1000);
    for (std::uint64_t i = 0; i < 500; ++i) s.serverLogMessages.push_back({i, 2, "log line " + std::to_string(i)});
    for (std::uint64_t i = 0; i < 20; ++i) {
      client::Layout l;
      l.token = i + 1;
      l.name = "layout-" + std::to_string(i);
      client::LayoutWindow w;
      w.views1.resize(4);
      w.views2.resize(4);
      l.windows = {w, w};
      s.layouts.push_back(l);
      s.maps.push_back({i + 1, "map-" + std::to_string(i), "image.png", "", 0});
      client::Node n;
      n.token = i + 1;
      n.texts = {"x"};
      n.addresses = {{"10.0.0.1", 80}};
      s.nodes.push_back(n);
      s.plugins.push_back({i + 1, "plugin", true, "cfg", 3, 1, "state"});
      client::EventActionInput input{1, "motion", {{i, "camera"}}, {}, {}, {}, {}, {}};
      client::EventActionOutput output{2, "record", {1}, {i + 1}, {}, {}, {}, {}};
      s.eventActions.push_back({i + 1, "action-" + std::to_string(i), {input}, {output}, true});
      client::DisplayPane pane;
      pane.token = i + 1;
      pane.value2 = i + 1;
      s.displays.push_back({i + 1, "display", "", "10.0.0.2", 0, 0, 0, "", {{1, 2, 2, {pane, pane, pane, pane}}}, 0});
      s.bookmarks.push_back({i + 1, "mark", {i + 1}, {}, {}, 100, 200, "note"});
      s.schedules.push_back({i + 1, "schedule", {std::vector<std::uint32_t>(168, 1), 0}, true});
    }
    return s;
  }();
  return state;
}

const std::vector<std::uint8_t>& Body() {
  static const std::vector<std::uint8_t> body = [] {
    flatbuffers::FlatBufferBuilder b(1 << 22);
    Sample().BuildSubscribeResponse(b);
    return std::vector<std::uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
  }();
  return body;
}

// What the client does with a SUBSCRIBE reply: verify, check the required fields, read every member.
bool ReadState(const std::vector<std::uint8_t>& body, client::SUBSCRIBERESPONSE& s) {
  if (!client::VerifyBody<schema::SubscribeResponse>(body.data(), body.size())) return false;
  const auto& t = *flatbuffers::GetRoot<schema::SubscribeResponse>(body.data());
  return client::MissingSnapshotField(t) == nullptr &&
         client::ReadTable<client::SubscribeResponseMap<client::SUBSCRIBERESPONSE>>(t, s) == nullptr;
}

void BM_StatePlainVerify(benchmark::State& state) {
  const auto& body = Body();
  for (auto _ : state) {
    flatbuffers::Verifier verifier(body.data(), body.size());
    benchmark::DoNotOptimize(verifier.VerifyBuffer<schema::SubscribeResponse>(nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StatePlainVerify);

void BM_StateReadBack(benchmark::State& state) {
  const auto& body = Body();
  for (auto _ : state) {
    client::SUBSCRIBERESPONSE s;
    if (!ReadState(body, s)) state.SkipWithError("the state did not read back");
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StateReadBack);

// The frame dispatcher on the same body (from an 8-byte aligned copy, as the receive loop hands it
// over), up to the future that the SUBSCRIBE reply completes; Subscribed runs and does nothing.
class DispatchClient : public client::QuietClient {
 public:
  explicit DispatchClient(boost::asio::io_context& io) : QuietClient(io, nullptr) {}
  using Client::HandleMessage;
  using Client::Registries;
};

void BM_StateDispatch(benchmark::State& state) {
  const auto& body = Body();
  std::vector<std::uint64_t> aligned((body.size() + 7) / 8);
  std::memcpy(aligned.data(), body.data(), body.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(aligned.data());
  boost::asio::io_context io;
  auto client = std::make_shared<DispatchClient>(io);
  auto& registries = client->Registries();
  for (auto _ : state) {
    const auto sequence = registries.NextSequence();
    auto future = registries.registrySubscribe_.AddFuture(sequence);
    client->HandleMessage(false, false, 37, sequence, data, body.size());
    if (future.get().recordings.size() != 1000) state.SkipWithError("the reply was not dispatched");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StateDispatch);

void BM_StateBuild(benchmark::State& state) {
  const client::ServerState& s = Sample();
  flatbuffers::FlatBufferBuilder b(1 << 22);
  for (auto _ : state) {
    s.BuildSubscribeResponse(b);
    benchmark::DoNotOptimize(b.GetBufferPointer());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.GetSize()));
}
BENCHMARK(BM_StateBuild);

}  // namespace
