// Pushed messages: media frames, logs, statistics, searches and the numbered notices. Each raises its
// notification with the converted values, through the fake server; the dispatcher's rules for bad
// bodies, absent fields and the error flag are checked by handing frames to it directly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>
#include <boost/asio/io_context.hpp>
#include <boost/endian/conversion.hpp>

#include "client/notifications/notification_maps.hpp"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/recording_client.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServerConfig;
using testing_support::RecordingClient;

std::string Bytes(const flatbuffers::FlatBufferBuilder& b) {
  return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

template <class Map>
std::string Body(const typename Map::Native& native) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildTable<Map>(b, native));
  return Bytes(b);
}

// A root table without any field: every field reads as absent.
std::string EmptyTable() {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable())));
  return Bytes(b);
}

// A media frame: 32-bit little-endian table length, the table, the payload.
std::string FrameBody(const std::string& table, const std::string& payload = "") {
  std::string body(4, '\0');
  boost::endian::store_little_u32(reinterpret_cast<unsigned char*>(body.data()),
                                  static_cast<std::uint32_t>(table.size()));
  return body + table + payload;
}
template <class Map>
std::string Frame(const typename Map::Native& header, const std::string& payload) {
  return FrameBody(Body<Map>(header), payload);
}

struct Push {
  std::uint16_t type;
  std::string body;
  std::string expected;  // the recorded line; empty: the frame raises nothing
};

const std::uint8_t kExtra[] = {1, 2, 3};
const std::int32_t kValues[] = {-1, 2};
const std::uint8_t kTable64[64] = {5};
const std::uint8_t kTable63[63] = {6};

VideoFrameHeader Video(bool keyframe, std::span<const std::uint8_t> extradata, std::uint16_t format = 0) {
  VideoFrameHeader h;
  h.number0 = 1;
  h.number1 = 2;
  h.number2 = 3;
  h.keyframe = keyframe;
  h.number4 = 4;
  h.number5 = -5;
  h.value6 = 0.5f;
  h.extradata = extradata;
  h.format = format;
  return h;
}

AudioFrameHeader Audio(std::uint16_t format = 0) {
  AudioFrameHeader h;
  h.number0 = 10;
  h.number1 = 11;
  h.number2 = 12;
  h.number3 = 13;
  h.number4 = -14;
  h.value5 = 0.125f;
  h.extradata = std::span(kExtra, 1);
  h.format = format;
  return h;
}

// Every pushed message of this client's share, with values that differ from the defaults, and the line
// its notification must produce: argument order, signedness and the dropped fields show here.
std::vector<Push> EveryMessage() {
  VideoFrameHeader h264 = Video(false, kExtra);
  h264.values = kValues;
  VideoFrameHeader h265 = Video(true, {});
  h265.flag8 = true;
  h265.values = std::span(kValues, 1);
  JpegFrameHeader jpeg{1, 2, 3, 4, -5, 0.5f, std::span(kExtra, 2), 7, 8, 9, 10, 11, 12, kTable64, kTable63};
  ShellyDevice shelly{1, "t1", "t2", "t3", true, {{2, true}}, {{3, false, 0.5, true}}, 4};
  Item8101Record item8101{5, "prof", 1, 2, 3, 4, Item8101Bytes{1, 2, 3, 4}, Item8101Number{9}};
  Record16 block{};
  for (std::uint8_t i = 0; i < 16; ++i) block[i] = i;
  const FilesStatistics files{1765670400, {{7, 1u << 31, 5}, {9, 0, 1}}};
  const HardwareStats hardware{3,    {{"gpu0", "GPU", 0.5, 1.5, 99.25, 1, {{4, 1, 2, 3, 5000000000ull}}}},
                               0.75, 11,
                               12,   {{"eth0", "Ethernet", 1, 2, 3, 4, 5}}};
  const IO io{"relay", {{1, "in1"}}, {{2, 3, true, false}}, {}};
  const ServerMessage8077Notice n8077{1, 2, 3, {4, 5, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f}, 6};
  return {
      {8116, Body<ServerMessage8116Map>({"alpha", true, -3, "ok"}), "ServerMessage8116(\"alpha\", true, -3, \"ok\")"},
      {8110, Body<ServerMessage8110Map>({true}), "ServerMessage8110(true)"},
      {8000, Body<ServerMessage8000Map>({7, -8, -9}), "ServerMessage8000(7, -8, -9)"},
      {8132, Frame<AnalyticsFrameMap<schema::CoralDetectorFrame>>(Video(true, kExtra, 7), "\x09\x08"),
       "CoralDetectorFrame(1, 2, 3, 4, -5, 0.5, [1, 2, 3], 7, [9, 8])"},
      {8001, Body<DiscoveryHelloMap>({{"10.0.0.1", "fe80::1"}, {"scope/a"}}),
       "DiscoveryHello([\"10.0.0.1\", \"fe80::1\"], [\"scope/a\"])"},
      {8087, Body<StringPairNoticeMap<schema::ServerMessage8087>>({"id1", "text", 5}),
       "ServerMessage8087(\"id1\", \"text\", 5)"},
      {8088, Body<StringPairNoticeMap<schema::ServerMessage8088>>({"id2", "more", 250}),
       "ServerMessage8088(\"id2\", \"more\", 250)"},
      {8089, Body<ServerMessage8089Map>({"dev"}), "ServerMessage8089(\"dev\")"},
      {8125, Body<TextNoticeMap<schema::ServerMessage8125>>({"note"}), "ServerMessage8125(\"note\")"},
      {8123, Body<FilesStatisticsNoticeMap>(files), "FileStatistics({1765670400, [{7, 2147483648, 5}, {9, 0, 1}]})"},
      {8058, Body<SearchEndMap<schema::FindMotionEnd>>({11, -12}), "FindMotionEnd(11, -12)"},
      {8060, Body<SearchProgressMap<schema::FindMotionProgress>>({13, 0.25f}), "FindMotionProgress(13, 0.25)"},
      {8059, Body<MotionResultMap>({14, 15, 16}), "FindMotionResult(14, 15, 16)"},
      {8061, Body<SearchEndMap<schema::FindObjectEnd>>({17, -18}), "FindObjectEnd(17, -18)"},
      {8063, Body<SearchProgressMap<schema::FindObjectProgress>>({19, 0.75f}), "FindObjectProgress(19, 0.75)"},
      {8062, Body<ObjectResultMap>({20, 21, 22, 23, 24, 25, 1.5f, 2.5f, 3.5f, 4.5f}),
       "FindObjectResult(20, 21, 22, 23, 24, 25, 1.5, 2.5, 3.5, 4.5)"},
      {8086, Frame<AudioFrameMap<schema::G726Frame>>(Audio(), ""), "G726Frame(10, 11, 12, 13, -14, 0.125, [1], [])"},
      {8117, Body<ServerMessage8117Map>({"x"}), "ServerMessage8117(\"x\")"},
      {8006, "", "ServerMessage8006()"},
      {8073, Body<TextNoticeMap<schema::ServerMessage8073>>({"t73"}), "ServerMessage8073(\"t73\")"},
      {8074, Body<ServerMessage8074Map>({-1, 2, "m"}), "ServerMessage8074(-1, 2, \"m\")"},
      {8054, Frame<H265FrameMap>(h265, "\x01"), "H265Frame(1, 2, 3, true, 4, -5, 0.5, [], true, [-1], [1])"},
      {8010, Frame<H264FrameMap>(h264, std::string("\xff\x00", 2)),
       "H264Frame(1, 2, 3, false, 4, -5, 0.5, [1, 2, 3], [-1, 2], [255, 0])"},
      {8011, Body<HardwareStatsNoticeMap>(hardware),
       "HardwareStats(3, [{\"gpu0\", \"GPU\", 0.5, 1.5, 99.25, 1, [{4, 1, 2, 3, 5000000000}]}], 0.75, 11, 12, "
       "[{\"eth0\", \"Ethernet\", 1, 2, 3, 4, 5}])"},
      {8128, Body<ServerMessage8128Map>({{io}}),
       "ServerMessage8128([{\"relay\", [{1, \"in1\"}], [{2, 3, true, false}], []}])"},
      {8130, Body<TextNumberFlagNoticeMap<schema::ServerMessage8130>>({"a", -1, true}),
       "ServerMessage8130(\"a\", -1, true)"},
      {8131, Body<TextNumberFlagNoticeMap<schema::ServerMessage8131>>({"b", 2, false}),
       "ServerMessage8131(\"b\", 2, false)"},
      {8129, Body<ServerMessage8129Map>({3, "typed"}), "ServerMessage8129(3, \"typed\")"},
      {8012, Frame<JpegFrameMap>(jpeg, "\x10"),
       "JPEGFrame(1, 2, 3, 4, -5, 0.5, [1, 2], 7, 8, 9, 10, 11, 12, ptr, null, [16])"},
      {8075, Body<NumberNoticeMap<schema::ServerMessage8075>>({-75}), "ServerMessage8075(-75)"},
      {8104, Body<ServerMessage8104Map>({-104}), "ServerMessage8104(-104)"},
      {8098, Body<ServerMessage8098Map>({"p1", "p2", 1, 2}), "ServerMessage8098(\"p1\", \"p2\", 1, 2)"},
      {8099, Body<ServerMessage8099Map>({"a", "b", 0}), "ServerMessage8099(\"a\", \"b\")"},
      {8100, Body<ServerMessage8100Map>({"c"}), "ServerMessage8100(\"c\")"},
      {8101, Body<ServerMessage8101Map>(item8101), "ServerMessage8101(5, \"prof\", 1, 2, 3, 4, {1, 2, 3, 4}, 9)"},
      {8013, Frame<AnalyticsFrameMap<schema::MetadataFrame>>(Video(true, {}, 2), "ab"),
       "MetadataFrame(1, 2, 3, 4, -5, 0.5, [], 2, [97, 98])"},
      {8126, Body<ServerMessage8126Map>({{-1, 2}}), "ServerMessage8126([-1, 2])"},
      {8051, Body<ValueTextItemNoticeMap<schema::ServerMessage8051>>({1, 2, 3, 4, "x", "y", "z"}),
       "ServerMessage8051(1, 2, 3, 4, \"x\", \"y\", \"z\")"},
      {8052, Body<ValueTextItemNoticeMap<schema::ServerMessage8052>>({5, 6, 7, 8, "u", "v", "w"}),
       "ServerMessage8052(5, 6, 7, 8, \"u\", \"v\", \"w\")"},
      {8014, Frame<Mpeg4FrameMap>(Video(true, std::span(kExtra + 1, 1)), ""),
       "MPEG4Frame(1, 2, 3, true, 4, -5, 0.5, [2], [])"},
      {8097, Body<StateTextNoticeMap<schema::ServerMessage8097>>({0, 4, "s"}), "ServerMessage8097(4, \"s\")"},
      {8015, Body<ServerMessage8015Map>({-15, CodecIndex{1, 2, "params", 3}}),
       "ServerMessage8015(-15, 1, 2, \"params\", 3)"},
      {8120, Body<ServerMessage8120Map>({6, "n1", "n2", 7, "n3", {}}),
       "ServerMessage8120(6, \"n1\", \"n2\", 7, \"n3\")"},
      {8121, Body<RemovedTokenMap<schema::ServerMessage8121>>({121}), "ServerMessage8121(121)"},
      {8122, Body<ServerMessage8122Map>({122, -2, "st"}), "ServerMessage8122(122, -2, \"st\")"},
      {8066, Frame<AnalyticsFrameMap<schema::ObjectDetectorFrame>>(Video(false, std::span(kExtra, 1), 9), ""),
       "ObjectDetectorFrame(1, 2, 3, 4, -5, 0.5, [1], 9, [])"},
      {8077, Body<ServerMessage8077Map<schema::ServerMessage8077>>(n8077),
       "ServerMessage8077(1, 2, 6, 3, 4, 5, 0.5, 1.5, 2.5, 3.5, 4.5)"},
      {8079, Body<ServerMessage8079Map>({1, 2, 3, 4, 5, 6, 7}), "ServerMessage8079(1, 2, 6, 7, 3, 4, 5)"},
      {8078, Body<ServerMessage8077Map<schema::ServerMessage8078>>(n8077),
       "ServerMessage8078(1, 2, 6, 3, 4, 5, 0.5, 1.5, 2.5, 3.5, 4.5)"},
      {8076, Body<ServerMessage8076Map>({{"a", "b"}}), "ServerMessage8076([\"a\", \"b\"])"},
      {8085, Frame<AudioFrameMap<schema::PcmuFrame>>(Audio(), "u"),
       "PCMUFrame(10, 11, 12, 13, -14, 0.125, [1], [117])"},
      {8154, Frame<AudioFrameMap<schema::PcmaFrame>>(Audio(), "a"), "PCMAFrame(10, 11, 12, 13, -14, 0.125, [1], [97])"},
      {8082, Body<PluginLogMessageMap>({82, 0, 0, 0, 0, {1, 2, "plug"}}), "PluginLogMessage(82, 1, 2, \"plug\")"},
      {8022, Body<ServerMessage8022Map>({22, 23}), "ServerMessage8022(22, 23)"},
      {8034, Body<RecordingJobSourceTrackLogMessageMap>({1, 2, 3, 4, 0, {5, 6, "src"}}),
       "RecordingJobSourceTrackLogMessage(1, 2, 3, 4, 5, 6, \"src\")"},
      {8031, Body<RecordingJobLogMessageMap>({1, 2, 0, 0, 0, {3, 4, "job"}}),
       "RecordingJobLogMessage(1, 2, 3, 4, \"job\")"},
      {8037, Body<RecordingLogMessageMap>({37, 0, 0, 0, 0, {1, 2, "rec"}}), "RecordingLogMessage(37, 1, 2, \"rec\")"},
      {8067, Body<ServerMessage8067Map>({67, {{1, {{2, 3}, {4, 5}}}, {6, {}}}}),
       "ServerMessage8067(67, [{1, [{2, 3}, {4, 5}]}, {6, []}])"},
      {8038, Body<RecordingTrackLogMessageMap>({38, 0, 0, 0, -1, {1, 2, "trk"}}),
       "RecordingTrackLogMessage(38, -1, 1, 2, \"trk\")"},
      {8148, Body<ServerMessage8148Map>({1, 2, true}), "ServerMessage8148(2, 1, true)"},
      {8039, Body<TableMap<LogMessage>>({1, 2, "srv"}), "ServerLogMessage(1, 2, \"srv\")"},
      {8135, Body<ServerMessage8135Map>({-135, 0, true}), "ServerMessage8135(-135, true)"},
      {8134, Body<NumberNoticeMap<schema::ServerMessage8134>>({-134}), "ServerMessage8134(-134)"},
      {8133, Body<ServerMessage8133Map>(shelly),
       "ServerMessage8133({1, \"t1\", \"t2\", \"t3\", true, [{2, true}], [{3, false, 0.5, true}], 4})"},
      {8136, Body<ServerMessage8136Map>({-136, 7, true}), "ServerMessage8136(-136, 7, true)"},
      {8137, Body<ServerMessage8137Map>({1, 2, true, 0.5f, false}), "ServerMessage8137(1, 2, true, 0.5, false)"},
      {8119, "", "ServerMessage8119()"},
      {8141, Body<TextNoticeMap<schema::ServerMessage8141>>({"t141"}), "ServerMessage8141(\"t141\")"},
      {8042, Body<ServerMessage8042Map>({-42, 3, 4, 5}), "ServerMessage8042(-42, 3, 4, 5)"},
      {8044, Body<ServerMessage8044Map>({44, 2, {block}}),
       "ServerMessage8044(44, 2, [[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]])"},
      {8127, Body<ServerMessage8127Map>({true}), "ServerMessage8127(true)"},
      {8124, Body<ServerMessage8124Map>({1, "t", {1, 2}, 3, 4}), "ServerMessage8124(1, \"t\", [1, 2], 3, 4)"},
      {8153, Frame<ClassifiedAudioFrameMap<schema::WhisperFrame>>(Audio(3), "z"),
       "WhisperFrame(10, 11, 12, 13, -14, 0.125, [1], 3, [122])"},
      {8155, Frame<ClassifiedAudioFrameMap<schema::AudioClassificationFrame>>(Audio(4), ""),
       "AudioClassificationFrame(10, 11, 12, 13, -14, 0.125, [1], 4, [])"},
      {8112, Body<ServerMessage8112Map>({1, -2, 3}), "ServerMessage8112(1, -2, 3)"},
  };
}

// A recording client whose dispatcher the test calls directly, as the receive loop would.
class DirectClient : public RecordingClient {
 public:
  explicit DirectClient(boost::asio::io_context& io,
                        std::shared_ptr<lockscope::Mutex> mutex = std::make_shared<lockscope::Mutex>("DirectClient"))
      : RecordingClient(io, mutex), mutex_(std::move(mutex)) {}

  // The body is placed so that it starts `misalign` bytes past an 8-byte boundary (12 is where the
  // receive buffer puts it behind the header).
  std::vector<std::string> Dispatch(std::uint16_t type, const std::string& body, bool error = false,
                                    std::size_t misalign = 12, bool compressed = false) {
    ClearLines();
    storage_.assign((body.size() + misalign) / 8 + 2, 0);
    auto* at = reinterpret_cast<std::uint8_t*>(storage_.data()) + misalign;
    if (!body.empty()) std::memcpy(at, body.data(), body.size());
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    HandleMessage(error, compressed, type, 0, body.empty() ? nullptr : at, body.size());
    return Lines();
  }
  const std::uint8_t* BodyStart(std::size_t misalign = 12) const {
    return reinterpret_cast<const std::uint8_t*>(storage_.data()) + misalign;
  }

  // Where the H264 frame's lists and payload pointed.
  const std::uint8_t* extradata = nullptr;
  const std::uint8_t* payload = nullptr;
  void H264Frame(std::uint64_t number0, std::uint64_t number1, std::uint64_t number2, bool keyframe,
                 std::uint64_t number4, std::int64_t number5, float value6, const std::uint8_t* extra,
                 std::uint64_t extraSize, const std::int32_t* values, std::uint64_t valuesCount,
                 const std::uint8_t* data, std::uint64_t dataSize) override {
    extradata = extra;
    payload = data;
    RecordingClient::H264Frame(number0, number1, number2, keyframe, number4, number5, value6, extra, extraSize, values,
                               valuesCount, data, dataSize);
  }

 private:
  std::shared_ptr<lockscope::Mutex> mutex_;
  std::vector<std::uint64_t> storage_;
};

class PushedMessages : public ::testing::Test {
 protected:
  PushedMessages() : client_(std::make_shared<DirectClient>(io_)) {}
  ~PushedMessages() override { client_->Destroy(); }

  std::vector<std::string> Dispatch(std::uint16_t type, const std::string& body, bool error = false) {
    return client_->Dispatch(type, body, error);
  }

  boost::asio::io_context io_;
  std::shared_ptr<DirectClient> client_;
};

using Lines = std::vector<std::string>;

// A recording client on one io thread and a server that pushes messages right after the upgrade.
class PushedMessagesFromServer : public testing_support::ConnectedClientTest<RecordingClient> {
 protected:
  PushedMessagesFromServer() : ConnectedClientTest("RecordingClient", 1) {}
};

TEST_F(PushedMessagesFromServer, EveryMessageRaisesItsNotificationWithTheConvertedValues) {
  const auto pushes = EveryMessage();
  FakeServerConfig config;
  Lines expected;
  for (const auto& push : pushes) {
    config.pushes.emplace_back(push.type, push.body);
    expected.push_back(push.expected);
  }
  Start(config);
  EXPECT_EQ(client_->WaitForLines(expected.size()), expected);
}

TEST_F(PushedMessages, AbsentFieldsPassTheirDefaults) {
  const std::string empty = EmptyTable();
  const Push cases[] = {
      // The analytics and classified-audio kinds default their format to 1.
      {8013, FrameBody(empty), "MetadataFrame(0, 0, 0, 0, 0, 0, null, 1, [])"},
      {8066, FrameBody(empty), "ObjectDetectorFrame(0, 0, 0, 0, 0, 0, null, 1, [])"},
      {8132, FrameBody(empty), "CoralDetectorFrame(0, 0, 0, 0, 0, 0, null, 1, [])"},
      {8153, FrameBody(empty), "WhisperFrame(0, 0, 0, 0, 0, 0, null, 1, [])"},
      {8155, FrameBody(empty), "AudioClassificationFrame(0, 0, 0, 0, 0, 0, null, 1, [])"},
      {8054, FrameBody(empty), "H265Frame(0, 0, 0, false, 0, 0, 0, null, false, null, [])"},
      {8012, FrameBody(empty), "JPEGFrame(0, 0, 0, 0, 0, 0, null, 0, 0, 0, 0, 0, 0, null, null, [])"},
      {8123, empty, "FileStatistics({0, []})"},
      {8011, empty, "HardwareStats(0, [], 0, 0, 0, [])"},
      {8022, empty, "ServerMessage8022(0, -)"},
      {8042, empty, "ServerMessage8042(0, 0, -, -)"},
      {8101, Body<ServerMessage8101Map>({5, "", 0, 0, 0, 0, std::nullopt, std::nullopt}),
       "ServerMessage8101(5, \"\", 0, 0, 0, 0, -, -)"},
      {8137, empty, "ServerMessage8137(0, 0, false, -, -)"},
      {8116, empty, "ServerMessage8116(\"\", false, 0, \"\")"},
      {8067, Body<ServerMessage8067Map>({1, {{2, {}}}}), "ServerMessage8067(1, [{2, []}])"},
      {8076, empty, "ServerMessage8076([])"},
      {8124, empty, "ServerMessage8124(0, \"\", [], 0, 0)"},
      {8001, Body<DiscoveryHelloMap>({{"a"}, {}}), "DiscoveryHello([\"a\"], [])"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dispatch(c.type, c.body), Lines{c.expected}) << c.type;
}

TEST_F(PushedMessages, RequiredPartsMissingRaiseNothing) {
  const std::string empty = EmptyTable();
  for (const std::uint16_t type : {8039, 8037, 8031, 8034, 8038, 8082, 8001, 8015, 8044, 8077, 8078, 8087, 8088, 8089,
                                   8098, 8100, 8101, 8117, 8133}) {
    EXPECT_EQ(Dispatch(type, empty), Lines{}) << type;
  }
  // A required part inside a required sub-table: the log table without its text.
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateRecordingLogMessage(b, 37, schema::CreateLogMessage(b, 1, 2, 0)));
  EXPECT_EQ(Dispatch(8037, Bytes(b)), Lines{});
  // A device table without its first text is dropped; with that text present and empty it is delivered.
  b.Clear();
  b.Finish(schema::CreateServerMessage8133(b, schema::CreateServerMessage8133Item(b, 1)));
  EXPECT_EQ(Dispatch(8133, Bytes(b)), Lines{});
  EXPECT_EQ(Dispatch(8133, Body<ServerMessage8133Map>(ShellyDevice{})),
            Lines{"ServerMessage8133({0, \"\", \"\", \"\", false, [], [], 0})"});
}

TEST_F(PushedMessages, ListElementsFollowTheirSkipRules) {
  flatbuffers::FlatBufferBuilder b;
  const auto text = [&](const char* s) { return b.CreateString(s); };
  const std::vector devices = {
      schema::CreateHardwareStatsEntryA(b, text("kept"), 0.5, 0, 0, text("id")),
      schema::CreateHardwareStatsEntryA(b, text("no id")),
      schema::CreateHardwareStatsEntryA(b, 0, 0, 0, 0, text("no text")),
  };
  const std::vector entries = {
      schema::CreateHardwareStatsEntryB(b, text("no name"), 0, 1, 2, 3, 4, 0x1'0000'0007ull),
      schema::CreateHardwareStatsEntryB(b, 0, text("no first text")),
  };
  b.Finish(schema::CreateHardwareStats(b, 1, b.CreateVector(devices), 0, 0, 0, b.CreateVector(entries)));
  // The 64-bit field 6 reaches the entry as its low 32 bits.
  EXPECT_EQ(
      Dispatch(8011, Bytes(b)),
      Lines{"HardwareStats(1, [{\"id\", \"kept\", 0.5, 0, 0, 0, []}], 0, 0, 0, [{\"no name\", \"\", 1, 2, 3, 4, 7}])"});
}

TEST_F(PushedMessages, OptionalsOf8042AreEmptyForZero) {
  flatbuffers::FlatBufferBuilder b;
  b.ForceDefaults(true);  // fields 2 and 3 present, holding 0
  b.Finish(schema::CreateServerMessage8042(b, 1, 2, 0, 0));
  EXPECT_EQ(Dispatch(8042, Bytes(b)), Lines{"ServerMessage8042(1, 2, -, -)"});
}

TEST_F(PushedMessages, BadBodiesRaiseNothing) {
  const std::string garbage = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10";
  const std::string table = Body<H264FrameMap>(Video(true, kExtra));
  for (const std::uint16_t type : {8000, 8039, 8011, 8123, 8133, 8010, 8012}) {
    EXPECT_EQ(Dispatch(type, ""), Lines{}) << type;
    EXPECT_EQ(Dispatch(type, garbage), Lines{}) << type;
  }
  EXPECT_EQ(Dispatch(8010, std::string(3, '\0')), Lines{});                          // shorter than the length word
  EXPECT_EQ(Dispatch(8010, std::string(4, '\0')), Lines{});                          // an empty table buffer
  EXPECT_EQ(Dispatch(8010, FrameBody(table).substr(0, table.size() + 3)), Lines{});  // length beyond the body
  EXPECT_EQ(Dispatch(8010, FrameBody(garbage)), Lines{});                            // a table that fails verification
}

TEST_F(PushedMessages, ErrorFlagIsLookedAtWhereTheMessageSaysSo) {
  const std::string frame = Frame<AnalyticsFrameMap<schema::MetadataFrame>>(Video(false, {}, 1), "");
  const Push cases[] = {
      {8010, Frame<H264FrameMap>(Video(false, {}), ""), "H264Frame(1, 2, 3, false, 4, -5, 0.5, [], [], [])"},
      {8013, frame, "MetadataFrame(1, 2, 3, 4, -5, 0.5, [], 1, [])"},
      {8086, Frame<AudioFrameMap<schema::G726Frame>>(Audio(), ""), "G726Frame(10, 11, 12, 13, -14, 0.125, [1], [])"},
      {8066, Frame<AnalyticsFrameMap<schema::ObjectDetectorFrame>>(Video(false, {}), ""), ""},
      {8132, Frame<AnalyticsFrameMap<schema::CoralDetectorFrame>>(Video(false, {}), ""), ""},
      {8119, "anything", "ServerMessage8119()"},
      {8006, "", ""},
      {8039, Body<TableMap<LogMessage>>({1, 2, "srv"}), ""},
      {8110, Body<ServerMessage8110Map>({true}), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dispatch(c.type, c.body, true), c.expected.empty() ? Lines{} : Lines{c.expected}) << c.type;
  }
}

TEST_F(PushedMessages, FramePointersPointIntoTheBody) {
  const std::string table = Body<H264FrameMap>(Video(false, kExtra));
  const std::string body = FrameBody(table, "pay");
  // The usual place of a body in the read buffer needs no copy: the arguments point into it.
  ASSERT_EQ(Dispatch(8010, body), Lines{"H264Frame(1, 2, 3, false, 4, -5, 0.5, [1, 2, 3], [], [112, 97, 121])"});
  const std::uint8_t* start = client_->BodyStart();
  EXPECT_GE(client_->extradata, start + 4);
  EXPECT_LT(client_->extradata, start + 4 + table.size());
  EXPECT_EQ(client_->payload, start + 4 + table.size());
  // A body whose table would lie misaligned is read from an aligned copy, with the same values.
  EXPECT_EQ(client_->Dispatch(8010, body, false, 0),
            Lines{"H264Frame(1, 2, 3, false, 4, -5, 0.5, [1, 2, 3], [], [112, 97, 121])"});
  // A compressed frame is read from the inflated bytes.
  std::string deflated(compressBound(body.size()), '\0');
  uLongf deflated_size = deflated.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size,
                      reinterpret_cast<const Bytef*>(body.data()), body.size(), Z_DEFAULT_COMPRESSION),
            Z_OK);
  deflated.resize(deflated_size);
  EXPECT_EQ(client_->Dispatch(8010, deflated, false, 12, true),
            Lines{"H264Frame(1, 2, 3, false, 4, -5, 0.5, [1, 2, 3], [], [112, 97, 121])"});
  // The whole body is the table: the payload is empty and starts just past it.
  ASSERT_EQ(Dispatch(8010, FrameBody(table)).size(), 1u);
  EXPECT_EQ(client_->payload, client_->BodyStart() + 4 + table.size());
}

TEST_F(PushedMessages, JpegTablesPassOnlyWithSixtyFourEntries) {
  const std::uint8_t bytes[65] = {};
  for (const std::size_t size : {0, 63, 64, 65}) {
    JpegFrameHeader h;
    h.quanttable1 = std::span(bytes, size);
    h.quanttable2 = std::span(bytes, 64);
    EXPECT_EQ(Dispatch(8012, Frame<JpegFrameMap>(h, "")),
              Lines{std::string("JPEGFrame(0, 0, 0, 0, 0, 0, [], 0, 0, 0, 0, 0, 0, ") + (size == 64 ? "ptr" : "null") +
                    ", ptr, [])"})
        << size;
  }
}

}  // namespace
}  // namespace tavorin::client
