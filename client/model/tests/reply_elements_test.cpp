// The elements of the log replies, from bodies written field by field (ids and
// values only, no table map and no generated builder), delivered through the client's dispatcher.
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include "client/connection/quiet_client.hpp"
#include "testing/table_fields.hpp"

namespace tavorin::client {
namespace {

using testing_support::FieldSlot;
using Offset = flatbuffers::Offset<flatbuffers::Table>;

// Writes tables by field id. Every scalar given is stored, also a zero.
class RawBuilder {
 public:
  RawBuilder() { fbb_.ForceDefaults(true); }

  Offset Text(const std::string& text) { return Offset(fbb_.CreateString(text).o); }
  Offset Tables(const std::vector<Offset>& tables) { return Offset(fbb_.CreateVector(tables).o); }
  Offset Texts(const std::vector<std::string>& texts) { return Offset(fbb_.CreateVectorOfStrings(texts).o); }

  // `fill` adds the fields between the table's start and end.
  template <class Fill>
  Offset Table(Fill fill) {
    const auto start = fbb_.StartTable();
    fill(*this);
    return Offset(fbb_.EndTable(start));
  }
  template <class T>
  void Scalar(int id, T value) {
    fbb_.AddElement<T>(FieldSlot(id), value, T{});
  }
  void Ref(int id, Offset offset) { fbb_.AddOffset(FieldSlot(id), offset); }
  template <class S>
  void Struct(int id, const S& value) {
    fbb_.AddStruct(FieldSlot(id), &value);
  }

  std::string Finish(Offset root) {
    fbb_.Finish(root);
    return {reinterpret_cast<const char*>(fbb_.GetBufferPointer()), fbb_.GetSize()};
  }

 private:
  flatbuffers::FlatBufferBuilder fbb_;
};

// A log-message table: time (field 0), level (1) and, where given, the text (2).
Offset Log(RawBuilder& b, std::uint64_t time, std::uint8_t level, const std::optional<std::string>& text) {
  const Offset t = text ? b.Text(*text) : Offset();
  return b.Table([&](RawBuilder& r) {
    r.Scalar<std::uint64_t>(0, time);
    if (text) r.Ref(2, t);
    r.Scalar<std::uint8_t>(1, level);
  });
}

std::vector<Offset> Logs(RawBuilder& b) { return {Log(b, 7, 2, std::nullopt), Log(b, 8, 1, "up")}; }

const std::vector<LogMessage> kExpectedLogs = {{7, 2, ""}, {8, 1, "up"}};

// A root table whose field 0 is the list `list`.
std::string ListRoot(RawBuilder& b, const std::vector<Offset>& list) {
  const Offset vector = b.Tables(list);
  return b.Finish(b.Table([&](RawBuilder& r) { r.Ref(0, vector); }));
}

class DirectClient : public QuietClient {
 public:
  explicit DirectClient(boost::asio::io_context& io) : QuietClient(io, nullptr) {}

  // The reply of one request as the receive loop hands it over (8-byte aligned).
  template <class X>
  X Reply(ResponseRegistry<X>& registry, std::uint16_t type, const std::string& body) {
    std::vector<std::uint64_t> aligned(body.size() / 8 + 1);
    std::memcpy(aligned.data(), body.data(), body.size());
    const auto sequence = Registries().NextSequence();
    auto future = registry.AddFuture(sequence);
    HandleMessage(false, false, type, sequence, reinterpret_cast<const std::uint8_t*>(aligned.data()), body.size());
    return future.get();
  }
  ClientRegistries& Registry() { return Registries(); }
};

class ReplyElementsTest : public ::testing::Test {
 protected:
  boost::asio::io_context io_;
  std::shared_ptr<DirectClient> client_ = std::make_shared<DirectClient>(io_);
};

// A log line without its text keeps its place in every log reply, with the empty text.
TEST_F(ReplyElementsTest, LogLinesWithoutTextAreKept) {
  {
    RawBuilder b;
    const auto r = client_->Reply(client_->Registry().registrySubscribeRecordingLog_, 42, ListRoot(b, Logs(b)));
    ASSERT_EQ(r.error.code, 0) << r.error.text;
    EXPECT_EQ(r.messages, kExpectedLogs);
  }
  {
    RawBuilder b;
    const auto r = client_->Reply(client_->Registry().registrySubscribePluginLog_, 82, ListRoot(b, Logs(b)));
    ASSERT_EQ(r.error.code, 0) << r.error.text;
    EXPECT_EQ(r.messages, kExpectedLogs);
  }
  {
    RawBuilder b;
    const Offset logs = b.Tables(Logs(b));
    const Offset job = b.Table([&](RawBuilder& r) {
      r.Scalar<std::uint64_t>(0, 31);
      r.Ref(1, logs);
    });
    const auto r = client_->Reply(client_->Registry().registrySubscribeRecordingJobLog_, 40, ListRoot(b, {job}));
    ASSERT_EQ(r.error.code, 0) << r.error.text;
    ASSERT_EQ(r.recordingJobLogs.size(), 1u);
    EXPECT_EQ(r.recordingJobLogs[0].token, 31u);
    EXPECT_EQ(r.recordingJobLogs[0].messages, kExpectedLogs);
  }
  {
    RawBuilder b;
    const Offset logs = b.Tables(Logs(b));
    const Offset track = b.Table([&](RawBuilder& r) {
      r.Scalar<std::uint64_t>(0, 41);
      r.Scalar<std::uint64_t>(1, 42);
      r.Scalar<std::uint64_t>(2, 43);
      r.Ref(3, logs);
    });
    const auto r =
        client_->Reply(client_->Registry().registrySubscribeRecordingJobSourceTrackLog_, 41, ListRoot(b, {track}));
    ASSERT_EQ(r.error.code, 0) << r.error.text;
    ASSERT_EQ(r.recordingJobSourceTrackLogs.size(), 1u);
    const auto& key = r.recordingJobSourceTrackLogs[0].key;
    EXPECT_EQ(key.recordingJobToken, 41u);
    EXPECT_EQ(key.recordingJobSourceToken, 42u);
    EXPECT_EQ(key.recordingJobSourceTrackToken, 43u);
    EXPECT_EQ(r.recordingJobSourceTrackLogs[0].messages, kExpectedLogs);
  }
  {
    RawBuilder b;
    const Offset logs = b.Tables(Logs(b));
    const Offset track = b.Table([&](RawBuilder& r) {
      r.Scalar<std::uint32_t>(0, 5);
      r.Ref(1, logs);
    });
    const auto r = client_->Reply(client_->Registry().registrySubscribeRecordingTrackLog_, 43, ListRoot(b, {track}));
    ASSERT_EQ(r.error.code, 0) << r.error.text;
    ASSERT_EQ(r.recordingTrackLogs.size(), 1u);
    EXPECT_EQ(r.recordingTrackLogs[0].trackid, 5);
    EXPECT_EQ(r.recordingTrackLogs[0].messages, kExpectedLogs);
  }
}

}  // namespace
}  // namespace tavorin::client
