// The elements of the log and hardware-statistics replies, from bodies written field by field (ids and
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

  // Strings and vectors come back as table offsets built from the raw .o value, so Ref takes one
  // offset type for every kind of child.
  Offset Text(const std::string& text) { return Offset(fbb_.CreateString(text).o); }
  Offset Tables(const std::vector<Offset>& tables) { return Offset(fbb_.CreateVector(tables).o); }
  Offset Texts(const std::vector<std::string>& texts) { return Offset(fbb_.CreateVectorOfStrings(texts).o); }

  // `fill` adds the fields between the table's start and end.
  template <class Fill>
  Offset Table(Fill fill) {
    // fill runs while the table is open, and the builder allows no new object then, so every
    // string, vector or child table must be made before calling Table.
    const auto start = fbb_.StartTable();
    fill(*this);
    return Offset(fbb_.EndTable(start));
  }
  template <class T>
  void Scalar(int id, T value) {
    // FieldSlot turns the field id into its vtable slot; since defaults are forced, the T{}
    // default does not keep a zero out.
    fbb_.AddElement<T>(FieldSlot(id), value, T{});
  }
  void Ref(int id, Offset offset) { fbb_.AddOffset(FieldSlot(id), offset); }
  template <class S>
  void Struct(int id, const S& value) {
    // AddStruct copies the struct's bytes inline into the table, so S must have the layout of the
    // schema's struct.
    fbb_.AddStruct(FieldSlot(id), &value);
  }

  std::string Finish(Offset root) {
    fbb_.Finish(root);
    // The returned string holds its own copy of the finished bytes.
    return {reinterpret_cast<const char*>(fbb_.GetBufferPointer()), fbb_.GetSize()};
  }

 private:
  flatbuffers::FlatBufferBuilder fbb_;
};

// A log-message table: time (field 0), level (1) and, where given, the text (2).
Offset Log(RawBuilder& b, std::uint64_t time, std::uint8_t level, const std::optional<std::string>& text) {
  // The text is created before the table opens; without a text, field 2 is left out entirely.
  const Offset t = text ? b.Text(*text) : Offset();
  return b.Table([&](RawBuilder& r) {
    // Fields need not be added in id order; field 2 goes between 0 and 1 here.
    r.Scalar<std::uint64_t>(0, time);
    if (text) r.Ref(2, t);
    r.Scalar<std::uint8_t>(1, level);
  });
}

// The first line has no text and the second has "up"; kExpectedLogs gives the first the empty text
// in its place.
std::vector<Offset> Logs(RawBuilder& b) { return {Log(b, 7, 2, std::nullopt), Log(b, 8, 1, "up")}; }

const std::vector<LogMessage> kExpectedLogs = {{7, 2, ""}, {8, 1, "up"}};

// A root table whose field 0 is the list `list`.
std::string ListRoot(RawBuilder& b, const std::vector<Offset>& list) {
  // The vector is written before the root table opens; the root holds only field 0.
  const Offset vector = b.Tables(list);
  return b.Finish(b.Table([&](RawBuilder& r) { r.Ref(0, vector); }));
}

class DirectClient : public QuietClient {
 public:
  explicit DirectClient(boost::asio::io_context& io) : QuietClient(io, nullptr) {}

  // The reply of one request as the receive loop hands it over (8-byte aligned).
  template <class X>
  X Reply(ResponseRegistry<X>& registry, std::uint16_t type, const std::string& body) {
    // The word vector gives the copy 8-byte alignment; size / 8 + 1 words always leave room, with
    // one spare word when the size is a multiple of 8.
    std::vector<std::uint64_t> aligned(body.size() / 8 + 1);
    std::memcpy(aligned.data(), body.data(), body.size());
    // The future is registered under a fresh sequence before the message is handled, so the
    // dispatcher finds a waiter for that sequence.
    const auto sequence = Registries().NextSequence();
    auto future = registry.AddFuture(sequence);
    HandleMessage(false, false, type, sequence, reinterpret_cast<const std::uint8_t*>(aligned.data()), body.size());
    // Nothing here runs io_, so get returns only if handling the message has already set the
    // future's value.
    return future.get();
  }
  // Exposes the protected registries, so each test can pick the registry that matches its reply
  // type.
  ClientRegistries& Registry() { return Registries(); }
};

class ReplyElementsTest : public ::testing::Test {
 protected:
  // io_ is declared before client_, so it is constructed before the client that is given it and
  // destroyed after it.
  boost::asio::io_context io_;
  std::shared_ptr<DirectClient> client_ = std::make_shared<DirectClient>(io_);
};

// A log line without its text keeps its place in every log reply, with the empty text.
TEST_F(ReplyElementsTest, LogLinesWithoutTextAreKept) {
  {
    RawBuilder b;
    // Type 42 is answered through the recording-log registry; the root's field 0 list becomes
    // messages.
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
    // A job log holds its token in field 0 and its log list in field 1.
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
    // The key's three tokens take fields 0 to 2 and the log list field 3, read into key in that
    // order.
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
      // The track id is a 32-bit field, read into trackid.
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

// A hardware-statistics table: three devices of the first list, of which only the first has both texts
// (4 and 0), then three entries of the second list, of which only the first has both texts (0 and 1).
Offset Stats(RawBuilder& b) {
  const auto device = [&](std::optional<std::string> id, std::optional<std::string> text) {
    const Offset i = id ? b.Text(*id) : Offset();
    const Offset t = text ? b.Text(*text) : Offset();
    const Offset sample = b.Table([&](RawBuilder& r) {
      // The sample's 64-bit value at field 4 is added first, then the 16-bit number and three
      // bytes at fields 0 to 3.
      r.Scalar<std::uint64_t>(4, 900);
      r.Scalar<std::uint16_t>(0, 3);
      r.Scalar<std::uint8_t>(1, 4);
      r.Scalar<std::uint8_t>(2, 5);
      r.Scalar<std::uint8_t>(3, 6);
    });
    const Offset samples = b.Tables({sample});
    return b.Table([&](RawBuilder& r) {
      // Device doubles fill fields 1 to 3, the sample list field 6, the id text field 4, the other
      // text field 0 and the flag field 5.
      r.Scalar<double>(1, 1.5);
      r.Scalar<double>(2, 2.5);
      r.Scalar<double>(3, 3.5);
      r.Ref(6, samples);
      if (id) r.Ref(4, i);
      if (text) r.Ref(0, t);
      r.Scalar<std::int8_t>(5, 1);
    });
  };
  const auto entry = [&](std::optional<std::string> first, std::optional<std::string> second) {
    const Offset f = first ? b.Text(*first) : Offset();
    const Offset s = second ? b.Text(*second) : Offset();
    return b.Table([&](RawBuilder& r) {
      r.Scalar<std::uint64_t>(4, 11);
      r.Scalar<std::uint64_t>(5, 12);
      // Field 6 holds 2^32 + 13 = 4294967309; ExpectStats expects number3 to be 13, so only the
      // low 32 bits of this field count.
      r.Scalar<std::uint64_t>(6, (std::uint64_t{1} << 32) + 13);
      if (first) r.Ref(0, f);
      if (second) r.Ref(1, s);
      r.Scalar<std::uint32_t>(2, 9);
      r.Scalar<std::uint32_t>(3, 10);
    });
  };
  const Offset devices = b.Tables({device("cpu0", "x86"), device(std::nullopt, "arm"), device("gpu", std::nullopt)});
  const Offset entries = b.Tables({entry("disk", "sda"), entry("disk", std::nullopt), entry(std::nullopt, "sdb")});
  return b.Table([&](RawBuilder& r) {
    // Root fields: counters at 0, 3 and 4, a double at 2, devices at 1 and entries at 5.
    r.Scalar<std::uint64_t>(0, 100);
    r.Scalar<double>(2, 0.25);
    r.Scalar<std::uint64_t>(3, 101);
    r.Scalar<std::uint64_t>(4, 102);
    r.Ref(1, devices);
    r.Ref(5, entries);
  });
}

// Checks what Stats wrote, field by field, after the two incomplete devices and two incomplete
// entries have been dropped.
void ExpectStats(const HardwareStats& s) {
  EXPECT_EQ(s.value1, 100u);
  EXPECT_EQ(s.floatValue, 0.25);
  EXPECT_EQ(s.value2, 101u);
  EXPECT_EQ(s.value3, 102u);
  ASSERT_EQ(s.devices.size(), 1u) << "a device without either text is left out";
  const HardwareStatsDevice& d = s.devices[0];
  EXPECT_EQ(d.text1, "cpu0");
  EXPECT_EQ(d.text2, "x86");
  EXPECT_EQ(d.value1, 1.5);
  EXPECT_EQ(d.value2, 2.5);
  EXPECT_EQ(d.value3, 3.5);
  EXPECT_EQ(d.flag, 1);
  ASSERT_EQ(d.samples.size(), 1u);
  EXPECT_EQ(d.samples[0].number, 3);
  EXPECT_EQ(d.samples[0].byte1, 4);
  EXPECT_EQ(d.samples[0].byte2, 5);
  EXPECT_EQ(d.samples[0].byte3, 6);
  EXPECT_EQ(d.samples[0].value, 900u);
  ASSERT_EQ(s.entries.size(), 1u) << "an entry without either text is left out";
  const HardwareStatsEntry& e = s.entries[0];
  EXPECT_EQ(e.text1, "disk");
  EXPECT_EQ(e.text2, "sda");
  EXPECT_EQ(e.number1, 9);
  EXPECT_EQ(e.number2, 10);
  EXPECT_EQ(e.value1, 11u);
  EXPECT_EQ(e.value2, 12u);
  EXPECT_EQ(e.number3, 13);
}

TEST_F(ReplyElementsTest, HardwareStatisticsLeaveOutElementsWithoutTheirTexts) {
  RawBuilder b;
  const Offset stats = Stats(b);
  // The reply root keeps the statistics table in its field 0.
  const std::string body = b.Finish(b.Table([&](RawBuilder& r) { r.Ref(0, stats); }));
  const auto r = client_->Reply(client_->Registry().registrySubscribeHardwareStats_, 39, body);
  ASSERT_EQ(r.error.code, 0) << r.error.text;
  ExpectStats(r.hardwareStats);
}

// A subscription reply with every required field and, where given, the hardware statistics (field 75)
// and the displays (field 42).
std::string Subscription(bool with_stats, bool with_displays = false) {
  RawBuilder b;
  const Offset stats = with_stats ? Stats(b) : Offset();
  Offset displays;
  if (with_displays) {
    // Display 1 reports state code 1 without a status text, display 2 "Connected" with its text.
    const auto display = [&](std::uint64_t token, std::int16_t code, std::optional<std::string> status) {
      const Offset text = status ? b.Text(*status) : Offset();
      const Offset state = b.Table([&](RawBuilder& r) {
        if (status) r.Ref(2, text);
        r.Scalar<std::int16_t>(1, code);
      });
      return b.Table([&](RawBuilder& r) {
        r.Scalar<std::uint64_t>(0, token);
        r.Ref(5, state);
      });
    };
    displays = b.Tables({display(1, 1, std::nullopt), display(2, 1, "Connected")});
  }
  // Required strings go at fields 0, 1, 2 and 4; field 3 is not written.
  const Offset t0 = b.Text("a"), t1 = b.Text("b"), t2 = b.Text("c"), t4 = b.Text("d");
  const Offset l8 = b.Texts({}), l9 = b.Texts({});
  std::vector<Offset> lists;
  // Empty table lists for fields 10 to 16, all created before the root table opens.
  for (int id = 10; id <= 16; ++id) lists.push_back(b.Tables({}));
  // Three 32-bit integers, 12 bytes with no padding, written inline at field 6.
  struct Version {
    std::int32_t major, minor, build;
  };
  return b.Finish(b.Table([&](RawBuilder& r) {
    r.Ref(0, t0);
    r.Ref(1, t1);
    r.Ref(2, t2);
    r.Ref(4, t4);
    r.Struct(6, Version{1, 2, 3});
    r.Ref(8, l8);
    r.Ref(9, l9);
    for (int id = 10; id <= 16; ++id) r.Ref(id, lists[static_cast<std::size_t>(id - 10)]);
    // The statistics go in field 75 only when asked for; otherwise the reply's hardwareStats stays
    // empty.
    if (with_stats) r.Ref(75, stats);
    if (with_displays) r.Ref(42, displays);
  }));
}

TEST_F(ReplyElementsTest, SubscriptionHardwareStatisticsAreOptional) {
  // Type 37 carries the subscription; the same body without field 75 must still be accepted.
  const auto absent = client_->Reply(client_->Registry().registrySubscribe_, 37, Subscription(false));
  ASSERT_EQ(absent.error.code, 0) << absent.error.text;
  EXPECT_FALSE(absent.hardwareStats.has_value());
  const auto present = client_->Reply(client_->Registry().registrySubscribe_, 37, Subscription(true));
  ASSERT_EQ(present.error.code, 0) << present.error.text;
  ASSERT_TRUE(present.hardwareStats.has_value());
  ExpectStats(*present.hardwareStats);
}

// A display state that the server sent without its status text has the empty status: its state code
// stands, and "Disconnected" (the name of code 0) is only what a display without any state reads.
TEST_F(ReplyElementsTest, DisplayStateWithoutStatusHasTheEmptyStatus) {
  // Both displays report state code 1, so the status text is the only difference between them.
  const auto r = client_->Reply(client_->Registry().registrySubscribe_, 37, Subscription(false, true));
  ASSERT_EQ(r.error.code, 0) << r.error.text;
  ASSERT_EQ(r.displays.size(), 2u);
  EXPECT_EQ(r.displays[0].number, 1);
  EXPECT_EQ(r.displays[0].text4, "");
  EXPECT_EQ(r.displays[1].text4, "Connected");
}

}  // namespace
}  // namespace tavorin::client
