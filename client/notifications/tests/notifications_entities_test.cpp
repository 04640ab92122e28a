// The pushed messages that report added, changed and removed configuration objects, end to end: the fake
// server pushes bodies built through the library's own table maps, and the client's notifications must
// arrive with the converted values, the defaults of absent fields, and nothing at all for a body that
// fails its checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/model/message_bodies.hpp"
#include "client/notifications/notification_maps.hpp"
#include "client/model/server_state.hpp"
#include "state_generated.h"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/recording_client.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServerConfig;
using testing_support::RecordingClient;

// Each notification reads the root table that the message-body map gives its message type.
constexpr std::string_view BodyTable(std::uint16_t type) {
  for (const auto& row : kMessageBodies) {
    if (row.type == type) return row.table;
  }
  return {};
}
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, ...) \
  static_assert(BodyTable(Value) == #Table, #Name " reads another table than the message carries");
#define TAVORIN_NOTIFICATION_BARE(Name, Type, Value, OnError)
#include "client/notifications/notifications.def"

// The body of a message built through `Map` from `native`.
template <class Map>
std::string Body(const typename Map::Native& native) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(BuildTable<Map>(b, native));
  return {reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()};
}

// A table of type T with no field at all.
template <class T>
std::string EmptyBody() {
  return Body<TokensMap<T>>({});
}

// One pushed message and the line its notification must write ("" when it must raise nothing).
struct Push {
  std::uint16_t type;
  std::string body;
  std::string line;
};

// A recording client and a server that pushes a table of messages right after the upgrade.
class EntityNotifications : public testing_support::ConnectedClientTest<RecordingClient> {
 protected:
  EntityNotifications() : ConnectedClientTest("RecordingClient") {}

  // Connects to a server that pushes `pushes` and returns the lines of the notifications raised. A
  // request answered after the pushes shows they were all dispatched.
  std::vector<std::string> Deliver(const std::vector<Push>& pushes) {
    FakeServerConfig config;
    for (const auto& push : pushes) config.pushes.emplace_back(push.type, push.body);
    StartServer(config);
    if (HasFatalFailure() || Connect()) {
      ADD_FAILURE() << "no connection to the fake server";
      return {};
    }
    auto nonce = client_->GetAuthenticationNonce();
    EXPECT_EQ(nonce.wait_for(10s), std::future_status::ready);
    return client_->Lines();
  }

  // Pushes every message of the table in one connection and checks the lines one by one, in order.
  void ExpectLines(const std::vector<Push>& pushes) {
    std::vector<std::string> expected;
    for (const auto& push : pushes) {
      if (!push.line.empty()) expected.push_back(push.line);
    }
    const auto lines = Deliver(pushes);
    for (std::size_t i = 0; i < expected.size() && i < lines.size(); ++i)
      EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    EXPECT_EQ(lines.size(), expected.size());
    if (lines.size() > expected.size()) {
      for (std::size_t i = expected.size(); i < lines.size(); ++i) ADD_FAILURE() << "unexpected " << lines[i];
    }
  }
};

// ---- Sample records, every member away from its default --------------------------------------------

Group SampleGroup() {
  Group g;
  g.token = 31;
  g.name = "ops";
  g.text2 = "desc";
  g.flag1 = g.flag4 = g.flag12 = g.flag13 = g.flag20 = true;
  g.list = {32, 33};
  return g;
}
constexpr const char* kGroupArguments =
    "31, \"ops\", \"desc\", true, false, false, true, false, false, false, false, false, false, false, true, "
    "[32, 33], true, false, false, false, false, false, false, true)";

EventAction SampleEventAction() {
  EventAction e;
  e.token = 27;
  e.name = "alarm";
  e.inputs = {{1, "in", {{2, "a"}}, {{3, 4, "b"}}, {{"c", 5, "d"}}, {{6, "e"}}, {{7, "f"}}, {{8, 9, "g"}}}};
  e.outputs = {{2, "out", {10}, {11}, {12}, {{"h", 13, "i"}}, {{14, 15, "j"}}, {{16, "k"}}}};
  e.flag = false;
  return e;
}
constexpr const char* kEventActionArguments =
    "27, \"alarm\", [{1, \"in\", [{2, \"a\"}], [{3, 4, \"b\"}], [{\"c\", 5, \"d\"}], [{6, \"e\"}], [{7, \"f\"}], "
    "[{8, 9, \"g\"}]}], [{2, \"out\", [10], [11], [12], [{\"h\", 13, \"i\"}], [{14, 15, \"j\"}], [{16, \"k\"}]}], "
    "false)";

// The views of a window's first list never carry their field 5: 99 goes out, 0 comes back.
Layout SampleLayout() {
  LayoutWindow window{35, true, false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, {{36, 99, 2, 3, 4, 5}}, {{37, 6, 7, 8, 9, 10}}};
  return Layout{34, 999, "main", {window}, true};
}
constexpr const char* kLayoutArguments =
    "{34, 0, \"main\", [{35, true, false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, [{36, 0, 2, 3, 4, 5}], [{37, 6, 7, 8, 9, "
    "10}]}], "
    "true})";

Node SampleNode() {
  return Node{43,         "n1", "n2",         true, false, true,       false,
              {"x", "y"}, true, {"addr", 80}, "t3", true,  {"b", 443}, {{"e1", 1}, {"e2", 2}}};
}
constexpr const char* kNodeArguments =
    "{43, \"n1\", \"n2\", true, false, true, false, [\"x\", \"y\"], true, {\"addr\", 80}, \"t3\", true, {\"b\", 443}, "
    "[{\"e1\", 1}, {\"e2\", 2}]})";

RecordingNotice SampleRecording() {
  return RecordingNotice{53, 54, "t1", "Gate", "loc", "desc", "t5", "t6", 86400, true, true, 90.5, 1.5, 2.5, 55, 2};
}
constexpr const char* kRecordingArguments =
    "53, 54, \"t1\", \"Gate\", \"loc\", \"desc\", \"t5\", \"t6\", 86400, true, true, 90.5, 1.5, 2.5, 55, 2)";

TrackNotice SampleTrack() {
  return TrackNotice{104,
                     105,
                     106,
                     "tok",
                     1,
                     "video",
                     true,
                     false,
                     true,
                     107,
                     true,
                     108,
                     109,
                     {110, 111},
                     {{112, 3, "params", 113}},
                     {{114, 115}, {116, 117}}};
}
constexpr const char* kTrackArguments =
    "104, 105, 106, \"tok\", 1, \"video\", true, false, true, 107, true, 108, 109, [110, 111], "
    "[{112, 3, \"params\", 113}], [(114, 115), (116, 117)])";

Display SampleDisplayState() {
  Display d;
  d.token = 19;
  d.value2 = 20;
  d.number = 2;
  d.text4 = "Connected";
  d.layouts = {DisplayLayout{21, 1, 2, {DisplayPane{22, 1, 2, 3, 4, 0, "ok", 23, 24, 25}}}};
  d.value3 = 26;
  return d;
}

SmtpServerNotice SampleSmtpServer() {
  SmtpServerNotice s;
  static_cast<SmtpServer&>(s) = SmtpServer{101, "mail", "host", 587, "u", "p", "from", "to"};
  s.value = 102;
  return s;
}
constexpr const char* kSmtpArguments = "102, 101, \"mail\", \"host\", 587, \"u\", \"p\", \"from\", \"to\")";

TrackNotice TrackKey(std::uint64_t value, std::uint64_t recording, std::uint32_t id) {
  TrackNotice t;
  t.value = value;
  t.recording = recording;
  t.id = id;
  return t;
}

std::string Line(const std::string& name, const std::string& arguments) { return name + "(" + arguments; }

TEST_F(EntityNotifications, EveryMessageRaisesItsNotificationWithTheConvertedValues) {
  const Bookmark bookmark{1, "Entrance", {2, 3}, {4}, {5}, 6, 7, "note"};
  const std::string bookmark_arguments = "1, \"Entrance\", [2, 3], [4], [5], 6, 7, \"note\")";
  Display display;
  display.token = 17;
  display.text1 = "Wall";
  display.text2 = "x";
  display.text3 = "10.0.0.5";
  const std::string display_arguments = "17, \"Wall\", \"x\", \"10.0.0.5\")";
  const Map map{41, "a", "b", "c", 999};
  const RtmpOutput rtmp{95, "yt", 96, "url", "key", 1935, "x"};
  const std::string rtmp_arguments = "95, \"yt\", 96, \"url\", \"key\", 1935, \"x\")";
  const ScheduleNotice schedule{98, 99, "weekdays", {false, true, true}, true};
  const std::string schedule_arguments = "98, 99, \"weekdays\", [false, true, true], true)";
  const UserDevice device{128, "phone", "fcm", 129};
  const File file{5, "/mnt/a", "/data/a.tvf", 10, 4096, true, 1, 1};
  const Receiver receiver{6, 2, "rtsp://cam/1", true, "a", "b", {"p=1", "q=2"}, 3};
  const std::string receiver_arguments = "6, 2, \"rtsp://cam/1\", true, \"a\", \"b\", [\"p=1\", \"q=2\"]";

  ExpectLines({
      {8113, Body<BookmarkAddedMap>(bookmark), Line("BookmarkAdded", bookmark_arguments)},
      {8114, Body<BookmarkChangedMap>(bookmark), Line("BookmarkChanged", bookmark_arguments)},
      {8115, Body<BookmarkRemovedMap>({8}), "BookmarkRemoved(8)"},
      {117, Body<ClipAddedMap>(Clip{9, "clip", {10, 11}, 12, 13, 14, 15, "c"}),
       "ClipAdded(9, \"clip\", [10, 11], 12, 13, 14, 15, \"c\")"},
      {118, Body<RemovedTokenMap<schema::ClipRemoved>>({16}), "ClipRemoved(16)"},
      {8105, Body<DisplayNoticeMap<schema::DisplayAdded>>(display), Line("DisplayAdded", display_arguments)},
      {8106, Body<DisplayNoticeMap<schema::DisplayChanged>>(display), Line("DisplayChanged", display_arguments)},
      {8108, Body<DisplayPaneChangedMap>({1, 2, 3, 4, "live", 5, 6, 7}),
       "DisplayPaneChanged(1, 2, 3, 4, \"live\", 5, 6, 7)"},
      {8107, Body<RemovedTokenMap<schema::DisplayRemoved>>({18}), "DisplayRemoved(18)"},
      {8109, Body<DisplayStateChangedMap>(SampleDisplayState()),
       "DisplayStateChanged(19, 20, 2, \"Connected\", [{21, 1, 2, [{22, 1, 2, 3, 4, 0, \"ok\", 23, 24, 25}]}], 26)"},
      {8090, Body<EventActionAddedMap>(SampleEventAction()), Line("EventActionAdded", kEventActionArguments)},
      {8091, Body<EventActionChangedMap>(SampleEventAction()), Line("EventActionChanged", kEventActionArguments)},
      {8092, Body<EventActionRemovedMap>({28}), "EventActionRemoved(28)"},
      {8002, Body<FileAddedMap>(file), "FileAdded(5, \"/data/a.tvf\", \"/mnt/a\", 10, 4096, true, 1, 1)"},
      {8003, Body<RemovedTokenMap<schema::FileRemoved>>({7}), "FileRemoved(7)"},
      {8004, Body<StateChangeMap<schema::FileMonitorStateChanged>>({29, 1, ""}), "FileMonitorStateChanged(29, 1)"},
      {8005, Body<StateChangeMap<schema::FileStateChanged>>({30, 3, ""}), "FileStateChanged(30, 3)"},
      {8007, Body<GroupAddedMap>(SampleGroup()), Line("GroupAdded", kGroupArguments)},
      {8008, Body<GroupChangedMap>(SampleGroup()), Line("GroupChanged", kGroupArguments)},
      {8009, Body<RemovedTokenMap<schema::GroupRemoved>>({32}), "GroupRemoved(32)"},
      {8072, Body<GuiOrderChangedMap>({{{1, 2}, {3, 4}}, {}, {{5, ~std::uint64_t{0}}}, {{6, 7}}}),
       "GUIOrderChanged([(1, 2), (3, 4)], [], [(5, 18446744073709551615)], [(6, 7)])"},
      {8068, Body<LayoutAddedMap>(SampleLayout()), Line("LayoutAdded", kLayoutArguments)},
      {8069, Body<LayoutChangedMap>(SampleLayout()), Line("LayoutChanged", kLayoutArguments)},
      {8070, Body<LayoutNameChangedMap>({38, "renamed"}), "LayoutNameChanged(38, \"renamed\")"},
      {8071, Body<RemovedTokenMap<schema::LayoutRemoved>>({39}), "LayoutRemoved(39)"},
      {8118, Body<LdapChangedMap>({true, "ldap.example", 636, true, "a", "b", "c", "d", "e"}),
       "LDAPChanged({true, \"ldap.example\", 636, true, \"a\", \"b\", \"c\", \"d\", \"e\"})"},
      {8057, Body<LocationChangedMap>({40, LatLong{51.5, -0.25}}), "LocationChanged(40, {51.5, -0.25})"},
      {8048, Body<MapAddedMap>(map), "MapAdded(41, \"a\", \"b\", \"c\")"},
      {8049, Body<MapChangedMap>(map), "MapChanged(41, \"a\", \"b\", \"c\")"},
      {8050, Body<RemovedTokenMap<schema::MapRemoved>>({42}), "MapRemoved(42)"},
      {8096, Body<MqttChangedMap>({"broker", 8883, "user", "topic", true, "id"}),
       "MQTTChanged(\"broker\", 8883, \"user\", \"topic\", true, \"id\")"},
      {8056, Body<NameChangedMap>({0, "Server A"}), "NameChanged(\"Server A\")"},
      {8142, Body<NodeAddedMap>(SampleNode()), Line("NodeAdded", kNodeArguments)},
      {8143, Body<NodeChangedMap>(SampleNode()), Line("NodeChanged", kNodeArguments)},
      {8144, Body<RemovedTokenMap<schema::NodeRemoved>>({44}), "NodeRemoved(44)"},
      {8016, Body<OnvifUserAddedMap>({45, "cam", 2}), "ONVIFUserAdded(45, \"cam\", 2)"},
      {8017, Body<OnvifUserChangeMap>({46, "cam2", 0}), "ONVIFUserChanged(46, \"cam2\", 0)"},
      {8018, Body<RemovedTokenMap<schema::OnvifUserRemoved>>({47}), "ONVIFUserRemoved(47)"},
      {8080, Body<PluginAddedMap>({47, "p", true, "q", 48, 3, "r"}),
       "PluginAdded(47, \"p\", true, \"q\", 48, 3, \"r\")"},
      {8081, Body<PluginChangedMap>({49, "not sent", true, "q", 50, 4, "r"}),
       "PluginChanged(49, true, \"q\", 50, 4, \"r\")"},
      {8083, Body<RemovedTokenMap<schema::PluginRemoved>>({51}), "PluginRemoved(51)"},
      {8084, Body<StateChangeMap<schema::PluginStateChanged>>({52, 2, "running"}),
       "PluginStateChanged(52, 2, \"running\")"},
      {8019, Body<TableMap<Receiver>>(receiver), Line("ReceiverAdded", receiver_arguments + ", 3)")},
      {8021, Body<ReceiverChangedMap>(receiver), Line("ReceiverChanged", receiver_arguments + ")")},
      {8020, Body<RemovedTokenMap<schema::ReceiverRemoved>>({8}), "ReceiverRemoved(8)"},
      {8023, Body<RecordingNoticeMap<schema::RecordingAdded>>(SampleRecording()),
       Line("RecordingAdded", kRecordingArguments)},
      {8024, Body<RecordingNoticeMap<schema::RecordingChanged>>(SampleRecording()),
       Line("RecordingChanged", kRecordingArguments)},
      {8025, Body<RecordingJobNoticeMap<schema::RecordingJobAdded>>({56, 57, "job", true, 58, 9}),
       "RecordingJobAdded(56, 57, \"job\", true, 58, 9)"},
      {8026, Body<RecordingJobNoticeMap<schema::RecordingJobChanged>>({56, 57, "job", true, 58, 9}),
       "RecordingJobChanged(56, 57, \"job\", true, 58)"},
      {8027, Body<RecordingJobRemovedMap>({59, 60}), "RecordingJobRemoved(59, 60)"},
      {8028, Body<RecordingJobSourceAddedMap>({61, 62, 63, 64}), "RecordingJobSourceAdded(61, 62, 63, 64)"},
      {8029, Body<RecordingJobSourceRemovedMap>({65, 66, 67}), "RecordingJobSourceRemoved(65, 66, 67)"},
      {8033, Body<SourceTrackAddedMap>({68, 69, 70, 71, 72, {"p1", "p2"}, 2, "err", {"a1"}, 0}),
       "RecordingJobSourceTrackAdded(68, 69, 70, 71, 72, [\"p1\", \"p2\"], 2, \"err\", [\"a1\"])"},
      {8035, Body<RecordingJobSourceTrackRemovedMap>({73, 74, 75, 76}),
       "RecordingJobSourceTrackRemoved(73, 74, 75, 76)"},
      {8030, Body<RecordingRemovedMap>({77, 78}), "RecordingRemoved(78, 77)"},
      {8032, Body<SourceTrackActiveParametersMap>({79, 80, 81, 82, 0, {}, 0, "", {"x"}, 0}),
       "RecordingJobSourceTrackActiveParametersChanged(79, 80, 81, 82, [\"x\"])"},
      {8036, Body<SourceTrackStateMap>({83, 84, 85, 86, 0, {}, 3, "e", {}, 87}),
       "RecordingJobSourceTrackStateChanged(83, 84, 85, 86, 87, 3, \"e\")"},
      {8064, Body<CodecAddedMap>({88, 89, 90, 5, "sprop", 91}),
       "RecordingTrackCodecAdded(88, 89, 90, 5, \"sprop\", 91)"},
      {8065, Body<CodecRemovedMap>({92, 93, 94, 5, "sprop", 91}), "RecordingTrackCodecRemoved(92, 93, 94)"},
      {8138, Body<RtmpOutputAddedMap>(rtmp), Line("RTMPOutputAdded", rtmp_arguments)},
      {8139, Body<RtmpOutputChangedMap>(rtmp), Line("RTMPOutputChanged", rtmp_arguments)},
      {8140, Body<RtmpOutputRemovedMap>({97}), "RTMPOutputRemoved(97)"},
      {8145, Body<ScheduleAddedMap>(schedule), Line("ScheduleAdded", schedule_arguments)},
      {8146, Body<ScheduleChangedMap>(schedule), Line("ScheduleChanged", schedule_arguments)},
      {8147, Body<ScheduleRemovedMap>({100}), "ScheduleRemoved(0, 100)"},
      {8149, Body<SmtpServerAddedMap>(SampleSmtpServer()), Line("SMTPServerAdded", kSmtpArguments)},
      {8150, Body<SmtpServerChangedMap>(SampleSmtpServer()), Line("SMTPServerChanged", kSmtpArguments)},
      {8151, Body<SmtpServerRemovedMap>({103}), "SMTPServerRemoved(0, 103)"},
      {8040, Body<TrackNoticeMap<schema::TrackAdded>>(SampleTrack()), Line("TrackAdded", kTrackArguments)},
      {8041, Body<TrackNoticeMap<schema::TrackChanged>>(SampleTrack()), Line("TrackChanged", kTrackArguments)},
      {8043, Body<TrackRemovedMap>(TrackKey(118, 119, 120)), "TrackRemoved(118, 119, 120)"},
      {8045, Body<UserAddedMap>({121, "alice", 122, {123, 124}}), "UserAdded(121, \"alice\", 122, [123, 124])"},
      {8046, Body<UserChangedMap>({125, "not sent", 126, {127}}), "UserChanged(125, 126, [127])"},
      {8093, Body<UserDeviceAddedMap>(device), "UserDeviceAdded(128, \"phone\", \"fcm\", 129)"},
      {8094, Body<UserDeviceChangedMap>(device), "UserDeviceChanged(128, \"phone\", \"fcm\", 129)"},
      {8095, Body<UserDeviceRemovedMap>(device), "UserDeviceRemoved(128, \"phone\", \"fcm\", 129)"},
      {8047, Body<RemovedTokenMap<schema::UserRemoved>>({130}), "UserRemoved(130)"},
  });
}

// ---- Bodies the library's own maps would never write: test maps that leave fields out ----------------

// A token and a name (fields 0 and 1 of T), nothing else.
template <class T>
struct TokenNameMap {
  using Native = TokenText;
  using Table = T;
  static constexpr const char* kName = "TokenName";
  static constexpr auto kFields =
      std::tuple{Field(T::VT_TOKEN, &T::token, &TokenText::token), Field(T::VT_NAME, &T::name, &TokenText::text)};
};

// A track message with only the single pair of fields 11 and 12.
struct TrackPairMap {
  using Native = UlongPair;
  using Table = schema::TrackAdded;
  static constexpr const char* kName = "TrackPair";
  static constexpr auto kFields = std::tuple{Field(Table::VT_PAIR_FIRST, &Table::pair_first, &UlongPair::first),
                                             Field(Table::VT_PAIR_SECOND, &Table::pair_second, &UlongPair::second)};
};

// A display state without its status.
struct StateNumberMap {
  using Native = Display;
  using Table = schema::DisplayState;
  static constexpr const char* kName = "DisplayState";
  static constexpr auto kFields = std::tuple{Field(Table::VT_NUMBER_0, &Table::number_0, &Display::value2)};
};
struct StateWithoutStatusMap {
  using Native = Display;
  using Table = schema::DisplayStateChanged;
  static constexpr const char* kName = "DisplayStateChanged";
  static constexpr auto kFields = std::tuple{Field(Table::VT_STATE, &Table::state, With<StateNumberMap>(kWhole))};
};

// A schedule's flag bytes as they are, any value.
struct ScheduleBytes {
  std::vector<std::uint8_t> bytes;
};
struct ScheduleBytesMap {
  using Native = ScheduleBytes;
  using Table = schema::Schedule;
  static constexpr const char* kName = "Schedule";
  static constexpr auto kFields = std::tuple{Field(Table::VT_BYTES_3, &Table::bytes_3, &ScheduleBytes::bytes)};
};

// Node endpoints without their texts.
struct EndpointNumberMap {
  using Native = NodeAddress;
  using Table = schema::NodeItem;
  static constexpr const char* kName = "NodeItem";
  static constexpr auto kFields = std::tuple{Field(Table::VT_NUMBER_1, &Table::number_1, &NodeAddress::number)};
};
struct NodeEndpointsMap {
  using Native = Node;
  using Table = schema::Node;
  static constexpr const char* kName = "Node";
  static constexpr auto kFields = std::tuple{
      Field(Table::VT_TOKEN, &Table::token, &Node::token),
      Field(Table::VT_ITEM_9, &Table::item_9, With<EndpointNumberMap>(&Node::address1)),
      Field(Table::VT_ITEMS_13, &Table::items_13, With<EndpointNumberMap>(&Node::addresses)),
  };
};

template <class Wrapper, auto kRecord, class RecordMap>
std::string Wrapped(const typename RecordMap::Native& native) {
  return Body<RecordMessageMap<Wrapper, kRecord, RecordMap>>(native);
}

TEST_F(EntityNotifications, AbsentFieldsGiveTheirDefaultsAndMissingRequiredPartsRaiseNothing) {
  RecordingNotice recording;
  recording.token = 1;
  RecordingNotice at_zero = recording;
  at_zero.latitude = 0.0;
  at_zero.longitude = 0.0;
  TrackNotice no_pairs;
  no_pairs.recording = 2;
  Node node;
  node.token = 1;
  node.address1 = {"not sent", 80};
  node.addresses = {{"not sent", 5}};
  Tokens event_action;
  event_action.token0 = 5;
  const std::string twelve_false = "false, false, false, false, false, false, false, false, false, false, false, false";
  const std::string eight_false = "false, false, false, false, false, false, false, false";

  ExpectLines({
      // A pushed file may lack its two texts, a group its list; a group without name raises nothing.
      {8002, Body<RemovedTokenMap<schema::File>>({5}), "FileAdded(5, \"\", \"\", 0, 0, false, 0, 0)"},
      {8007, Body<TokenNameMap<schema::GroupAdded>>({1, "g"}),
       "GroupAdded(1, \"g\", \"\", " + twelve_false + ", [], " + eight_false + ")"},
      {8007, Body<RemovedTokenMap<schema::GroupAdded>>({2}), ""},
      {8008, Body<RemovedTokenMap<schema::GroupChanged>>({2}), ""},
      // An ONVIF user's level defaults to 1; a change without name passes no name, not an empty one.
      {8016, Body<TokenNameMap<schema::OnvifUserAdded>>({0, "n"}), "ONVIFUserAdded(0, \"n\", 1)"},
      {8016, Body<RemovedTokenMap<schema::OnvifUserAdded>>({3}), ""},
      {8017, Body<RemovedTokenMap<schema::OnvifUserChanged>>({3}), "ONVIFUserChanged(3, -, 1)"},
      {8045, Body<TokenNameMap<schema::UserAdded>>({4, "u"}), "UserAdded(4, \"u\", 0, [])"},
      {8045, Body<RemovedTokenMap<schema::UserAdded>>({4}), ""},
      // Coordinates come as a pair or not at all, zeros included; no active job is no value.
      {8023, Body<RecordingNoticeMap<schema::RecordingAdded>>(recording),
       "RecordingAdded(0, 1, \"\", \"\", \"\", \"\", \"\", \"\", 0, false, false, 0, -, -, -, 0)"},
      {8024, Body<RecordingNoticeMap<schema::RecordingChanged>>(at_zero),
       "RecordingChanged(0, 1, \"\", \"\", \"\", \"\", \"\", \"\", 0, false, false, 0, 0, 0, -, 0)"},
      // Without the pair list a track has the one pair of fields 11 and 12 (0 and 0 when absent).
      {8040, Body<TrackPairMap>({5, 7}),
       "TrackAdded(0, 0, 0, \"\", 0, \"\", false, false, false, 0, false, 0, 0, [], [], [(5, 7)])"},
      {8041, EmptyBody<schema::TrackChanged>(),
       "TrackChanged(0, 0, 0, \"\", 0, \"\", false, false, false, 0, false, 0, 0, [], [], [(0, 0)])"},
      {8040, Body<TrackNoticeMap<schema::TrackAdded>>(no_pairs),
       "TrackAdded(0, 2, 0, \"\", 0, \"\", false, false, false, 0, false, 0, 0, [], [], [])"},
      // A display without state is disconnected; a state without status has the empty status.
      {8109, Body<RemovedTokenMap<schema::DisplayStateChanged>>({7}),
       "DisplayStateChanged(7, 0, 0, \"Disconnected\", [], 0)"},
      {8109, Body<StateWithoutStatusMap>([] {
         Display d;
         d.value2 = 9;
         return d;
       }()),
       "DisplayStateChanged(0, 9, 0, \"\", [], 0)"},
      {8105, Body<RemovedTokenMap<schema::DisplayAdded>>({8}), ""},
      {8106, Body<RemovedTokenMap<schema::DisplayChanged>>({8}), ""},
      // A schedule needs its flag bytes, any nonzero byte is set; an empty list is a list.
      {8145, Wrapped<schema::ScheduleAdded, &schema::ScheduleAdded::schedule, RemovedTokenMap<schema::Schedule>>({9}),
       ""},
      {8145, Wrapped<schema::ScheduleAdded, &schema::ScheduleAdded::schedule, ScheduleBytesMap>({{0, 1, 255}}),
       "ScheduleAdded(0, 0, \"\", [false, true, true], false)"},
      {8146, Wrapped<schema::ScheduleChanged, &schema::ScheduleChanged::schedule, ScheduleBytesMap>({{}}),
       "ScheduleChanged(0, 0, \"\", [], false)"},
      // An event action without its flag is enabled; settings without port pass 0.
      {8090,
       Wrapped<schema::EventActionAdded, &schema::EventActionAdded::event_action,
               TokensMap<schema::EventAction, &schema::EventAction::token>>(event_action),
       "EventActionAdded(5, \"\", [], [], true)"},
      {8096, Wrapped<schema::MqttChanged, &schema::MqttChanged::mqtt, TokensMap<schema::MQTTSettings>>({}),
       "MQTTChanged(\"\", 0, \"\", \"\", false, \"\")"},
      {8118, Wrapped<schema::LdapChanged, &schema::LdapChanged::ldap, TokensMap<schema::LDAPSettings>>({}),
       "LDAPChanged({false, \"\", 0, false, \"\", \"\", \"\", \"\", \"\"})"},
      // A pushed node keeps an endpoint's number without its text, and every element of its list.
      {8142, Wrapped<schema::NodeAdded, &schema::NodeAdded::node, NodeEndpointsMap>(node),
       "NodeAdded({1, \"\", \"\", false, false, false, false, [], false, {\"\", 80}, \"\", false, {\"\", 0}, [{\"\", "
       "5}]})"},
      // A wrapper without its record raises nothing.
      {8113, EmptyBody<schema::BookmarkAdded>(), ""},
      {8114, EmptyBody<schema::BookmarkChanged>(), ""},
      {117, EmptyBody<schema::ClipAdded>(), ""},
      {8090, EmptyBody<schema::EventActionAdded>(), ""},
      {8091, EmptyBody<schema::EventActionChanged>(), ""},
      {8068, EmptyBody<schema::LayoutAdded>(), ""},
      {8069, EmptyBody<schema::LayoutChanged>(), ""},
      {8118, EmptyBody<schema::LdapChanged>(), ""},
      {8096, EmptyBody<schema::MqttChanged>(), ""},
      {8142, EmptyBody<schema::NodeAdded>(), ""},
      {8143, EmptyBody<schema::NodeChanged>(), ""},
      {8138, EmptyBody<schema::RtmpOutputAdded>(), ""},
      {8139, EmptyBody<schema::RtmpOutputChanged>(), ""},
      {8145, EmptyBody<schema::ScheduleAdded>(), ""},
      {8146, EmptyBody<schema::ScheduleChanged>(), ""},
      {8149, EmptyBody<schema::SmtpServerAdded>(), ""},
      {8150, EmptyBody<schema::SmtpServerChanged>(), ""},
      {8093, EmptyBody<schema::UserDeviceAdded>(), ""},
      {8094, EmptyBody<schema::UserDeviceChanged>(), ""},
      {8095, EmptyBody<schema::UserDeviceRemoved>(), ""},
      // Bodies that are no table, or no body at all, raise nothing.
      {8113, std::string("\xff\xff\xff\x7f bad", 8), ""},
      {8109, std::string("\xff\xff\xff\x7f bad", 8), ""},
      {8040, std::string("\x04\x00\x00\x00", 4), ""},
      {117, "", ""},
      {8147, "", ""},
      {8030, Body<RecordingRemovedMap>({1, 2}), "RecordingRemoved(2, 1)"},
  });
}

// ---- The element rules of the server state's lists ---------------------------------------------------

struct TextOnlyMap {  // list 33 and 41 elements with their first text only
  using Native = TokenText;
  using Table = schema::SubscribeItem33;
  static constexpr const char* kName = "SubscribeItem33";
  static constexpr auto kFields = std::tuple{Field(Table::VT_TEXT_0, &Table::text_0, &TokenText::text)};
};
struct SecondTextMap {
  using Native = TokenText;
  using Table = schema::SubscribeItem33;
  static constexpr const char* kName = "SubscribeItem33";
  static constexpr auto kFields = std::tuple{Field(Table::VT_TEXT_1, &Table::text_1, &TokenText::text)};
};
struct NumberOnly41Map {
  using Native = TextByte;
  using Table = schema::SubscribeItem41;
  static constexpr const char* kName = "SubscribeItem41";
  static constexpr auto kFields = std::tuple{Field(Table::VT_NUMBER_1, &Table::number_1, &TextByte::value)};
};
struct EntryWithoutPairMap {
  using Native = Item8101Entry;
  using Table = schema::SubscribeItem37AA;
  static constexpr const char* kName = "SubscribeItem37AA";
  static constexpr auto kFields = std::tuple{Field(Table::VT_NUMBER_1, &Table::number_1, &Item8101Entry::number1)};
};
struct GroupWithoutPairsMap {
  using Native = Item8101Group;
  using Table = schema::SubscribeItem37A;
  static constexpr const char* kName = "SubscribeItem37A";
  static constexpr auto kFields =
      std::tuple{Field(Table::VT_LIST_1, &Table::list_1, With<EntryWithoutPairMap>(&Item8101Group::entries))};
};
struct ItemWithoutPairsMap {
  using Native = Item8101;
  using Table = schema::SubscribeItem37;
  static constexpr const char* kName = "SubscribeItem37";
  static constexpr auto kFields =
      std::tuple{Field(Table::VT_TOKEN, &Table::token, &Item8101::token),
                 Field(Table::VT_LIST_3, &Table::list_3, With<GroupWithoutPairsMap>(&Item8101::groups))};
};

TEST(StateElements, ElementsThatLackWhatTheyNeedAreLeftOutOfTheirLists) {
  flatbuffers::FlatBufferBuilder b;
  const auto pairs = b.CreateVector(std::vector<flatbuffers::Offset<schema::SubscribeItem33>>{
      BuildRecord(b, StringPair{"a", "b", 1}), BuildTable<TextOnlyMap>(b, {0, "c"}),
      BuildTable<SecondTextMap>(b, {0, "d"}), BuildRecord(b, StringPair{"e", "", 0})});
  const auto text_bytes = b.CreateVector(std::vector<flatbuffers::Offset<schema::SubscribeItem41>>{
      BuildTable<NumberOnly41Map>(b, {"", 5}), BuildRecord(b, TextByte{"x", 2})});
  Display full_display;
  full_display.token = 1;
  full_display.text4 = "Connected";
  Display bare_display;
  bare_display.token = 2;
  const auto displays = b.CreateVector(std::vector<flatbuffers::Offset<schema::Display>>{
      BuildTable<DisplayNoticeMap<schema::Display>>(b, bare_display), BuildRecord(b, full_display)});
  Schedule schedule;
  schedule.token = 3;
  schedule.entries.values = {1, 0};
  const auto schedules = b.CreateVector(std::vector<flatbuffers::Offset<schema::Schedule>>{
      BuildTable<RemovedTokenMap<schema::Schedule>>(b, {4}), BuildRecord(b, schedule),
      BuildTable<ScheduleBytesMap>(b, {{0, 1, 255}})});
  Node textless;
  textless.token = 5;
  textless.address1 = {"not sent", 80};
  textless.addresses = {{"not sent", 6}};
  const Node full_node = SampleNode();
  const auto nodes = b.CreateVector(std::vector<flatbuffers::Offset<schema::Node>>{
      BuildTable<NodeEndpointsMap>(b, textless), BuildRecord(b, full_node)});
  Item8101 with_pairs;
  with_pairs.token = 7;
  with_pairs.groups = {{"g", {Item8101Entry{{1, 2}, 3, 4, 5, 6, 7, 8}}}};
  Item8101 without_pairs;
  without_pairs.token = 8;
  without_pairs.groups = {{"", {Item8101Entry{{}, 9}}}};
  const auto items = b.CreateVector(std::vector<flatbuffers::Offset<schema::SubscribeItem37>>{
      BuildTable<ItemWithoutPairsMap>(b, without_pairs), BuildRecord(b, with_pairs)});
  schema::SubscribeResponseBuilder response(b);
  response.add_items_33(pairs);
  response.add_items_37(items);
  response.add_items_41(text_bytes);
  response.add_displays(displays);
  response.add_nodes(nodes);
  response.add_schedules(schedules);
  b.Finish(response.Finish());

  ServerState state;
  ASSERT_EQ(ReadTable<SubscribeResponseMap<ServerState>>(
                *flatbuffers::GetRoot<schema::SubscribeResponse>(b.GetBufferPointer()), state),
            nullptr);
  // An empty text is a text: only absent ones count.
  EXPECT_EQ(testing_support::NotificationLine("pairs", state.stringPairs),
            "pairs([{\"a\", \"b\", 1}, {\"e\", \"\", 0}])");
  EXPECT_EQ(testing_support::NotificationLine("list41", state.textBytes), "list41([{\"x\", 2}])");
  ASSERT_EQ(state.displays.size(), 1u);
  EXPECT_EQ(state.displays[0].token, 1u);
  EXPECT_EQ(state.displays[0].text4, "Connected");
  // Any nonzero byte is a set entry.
  ASSERT_EQ(state.schedules.size(), 2u);
  EXPECT_EQ(state.schedules[0].token, 3u);
  EXPECT_EQ(state.schedules[0].entries.values, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(state.schedules[1].entries.values, (std::vector<std::uint32_t>{0, 1, 1}));
  // A node's endpoint without text is the empty endpoint (its number is not kept), and leaves the list.
  ASSERT_EQ(state.nodes.size(), 2u);
  EXPECT_EQ(testing_support::NotificationLine("node", state.nodes[0]),
            "node({5, \"\", \"\", false, false, false, false, [], false, {\"\", 0}, \"\", false, {\"\", 0}, []})");
  EXPECT_EQ(testing_support::NotificationLine("node", state.nodes[1]), "node(" + std::string(kNodeArguments));
  ASSERT_EQ(state.items8101.size(), 2u);
  EXPECT_EQ(testing_support::NotificationLine("groups", state.items8101[0].groups), "groups([{\"\", []}])");
  EXPECT_EQ(testing_support::NotificationLine("groups", state.items8101[1].groups),
            "groups([{\"g\", [{{1, 2}, 3, 4, 5, 6, 7, 8}]}])");
}

}  // namespace
}  // namespace tavorin::client
