// A subscription snapshot of a realistic server (1,000 recordings with two tracks and a job each, 200
// receivers, 100 users in 20 groups, 50 ONVIF users, 200 files, 20 layouts, 20 nodes, 20 plug-ins and
// 500 log lines) built from native records through the record maps, and read back into them. The floor
// is plain FlatBuffers verification of the same buffer in the same run: read-back (verify + read every
// list) should stay within about 3x of it.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include "client/records.hpp"
#include "client/records_objects.hpp"
#include "client/records_users.hpp"
#include "client/verify_body.hpp"
#include "state_generated.h"
#include "testing/fake_server.hpp"

namespace {

using namespace tavorin;

struct State {
  std::vector<client::OnvifUser> onvif_users;
  std::vector<client::Group> groups;
  std::vector<client::User> users;
  std::vector<client::File> files;
  std::vector<client::Receiver> receivers;
  std::vector<client::Recording> recordings;
  std::vector<client::LogMessage> log;
  std::vector<client::Layout> layouts;
  std::vector<client::Node> nodes;
  std::vector<client::Plugin> plugins;
};

const State& Sample() {
  static const State state = [] {
    State s;
    for (std::uint64_t i = 0; i < 50; ++i) s.onvif_users.push_back({i + 1, "onvif-" + std::to_string(i), 2});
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
      s.files.push_back({i + 1, "/mnt/" + std::to_string(i), "/data/" + std::to_string(i) + ".tvn", 64, 1 << 20, true, 1, 1});
      s.receivers.push_back({i + 1, 1, "rtsp://10.0.0." + std::to_string(i) + "/stream", false, "", "", {"a=1", "b=2"}, 0});
    }
    s.recordings = testing_support::SampleRecordings(1000);
    for (std::uint64_t i = 0; i < 500; ++i) s.log.push_back({i, 2, "log line " + std::to_string(i)});
    for (std::uint64_t i = 0; i < 20; ++i) {
      client::Layout l;
      l.token = i + 1;
      l.name = "layout-" + std::to_string(i);
      client::LayoutWindow w;
      w.views1.resize(4);
      w.views2.resize(4);
      l.windows = {w, w};
      s.layouts.push_back(l);
      client::Node n;
      n.token = i + 1;
      n.texts = {"x"};
      n.addresses = {{"10.0.0.1", 80}};
      s.nodes.push_back(n);
      s.plugins.push_back({i + 1, "plugin", true, "cfg", 3, 1, "state"});
    }
    return s;
  }();
  return state;
}

// Parts in descending field order, as the state builder writes them.
void BuildState(flatbuffers::FlatBufferBuilder& b, const State& s) {
  b.Clear();
  const auto nodes = b.CreateVector(client::BuildList(b, s.nodes));
  const auto plugins = b.CreateVector(client::BuildList(b, s.plugins));
  const auto layouts = b.CreateVector(client::BuildList(b, s.layouts));
  const auto log = b.CreateVector(client::BuildList(b, s.log));
  const auto recordings = b.CreateVector(client::BuildList(b, s.recordings));
  const auto receivers = b.CreateVector(client::BuildList(b, s.receivers));
  const auto files = b.CreateVector(client::BuildList(b, s.files));
  const auto users = b.CreateVector(client::BuildList(b, s.users));
  const auto groups = b.CreateVector(client::BuildList(b, s.groups));
  const auto onvif_users = b.CreateVector(client::BuildList(b, s.onvif_users));
  const auto list9 = b.CreateVectorOfStrings({"c"});
  const auto list8 = b.CreateVectorOfStrings({"a", "b"});
  const auto text4 = b.CreateString("t4");
  const auto text2 = b.CreateString("t2");
  const auto text1 = b.CreateString("t1");
  const auto text0 = b.CreateString("t0");
  schema::SubscribeResponseBuilder state(b);
  const schema::Version version(2, 4, 1000);
  state.add_text_0(text0);
  state.add_text_1(text1);
  state.add_text_2(text2);
  state.add_text_4(text4);
  state.add_version(&version);
  state.add_text_list_8(list8);
  state.add_text_list_9(list9);
  state.add_onvif_users(onvif_users);
  state.add_groups(groups);
  state.add_users(users);
  state.add_files(files);
  state.add_receivers(receivers);
  state.add_recordings(recordings);
  state.add_server_log_messages(log);
  state.add_layouts(layouts);
  state.add_plugins(plugins);
  state.add_nodes(nodes);
  b.Finish(state.Finish());
}

const std::vector<std::uint8_t>& Body() {
  static const std::vector<std::uint8_t> body = [] {
    flatbuffers::FlatBufferBuilder b(1 << 22);
    BuildState(b, Sample());
    return std::vector<std::uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
  }();
  return body;
}

template <class Native, class Table>
bool ReadInto(const flatbuffers::Vector<flatbuffers::Offset<Table>>* list, std::vector<Native>& out) {
  return list != nullptr && client::ReadTableList<client::TableMap<Native>>(*list, out) == nullptr;
}

bool ReadState(const std::vector<std::uint8_t>& body, State& s) {
  if (!client::VerifyBody<schema::SubscribeResponse>(body.data(), body.size())) return false;
  const auto& t = *flatbuffers::GetRoot<schema::SubscribeResponse>(body.data());
  return ReadInto(t.onvif_users(), s.onvif_users) && ReadInto(t.groups(), s.groups) && ReadInto(t.users(), s.users) &&
         ReadInto(t.files(), s.files) && ReadInto(t.receivers(), s.receivers) &&
         ReadInto(t.recordings(), s.recordings) && ReadInto(t.server_log_messages(), s.log) &&
         ReadInto(t.layouts(), s.layouts) && ReadInto(t.nodes(), s.nodes) && ReadInto(t.plugins(), s.plugins);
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
    State s;
    if (!ReadState(body, s)) state.SkipWithError("the state did not read back");
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StateReadBack);

void BM_StateBuild(benchmark::State& state) {
  const State& s = Sample();
  flatbuffers::FlatBufferBuilder b(1 << 22);
  for (auto _ : state) {
    BuildState(b, s);
    benchmark::DoNotOptimize(b.GetBufferPointer());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.GetSize()));
}
BENCHMARK(BM_StateBuild);

}  // namespace
