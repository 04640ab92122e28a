/*
 * Builds the sample ServerState shared by the state tests and turns it into a SubscribeResponse
 * body. FullState gives every member group distinct values, mostly away from defaults, so a write,
 * read and write again can be compared byte for byte. Bytes writes a state into a fresh builder
 * and copies the finished buffer out.
 */
#include "client/model/tests/state_sample.hpp"

#include <flatbuffers/flatbuffers.h>

namespace tavorin::client::testing_state {

ServerState FullState() {
  ServerState s;
  s.text1 = "t1";
  s.text2 = "t2";
  s.text3 = "t3";
  // The signed members get negative values, so their sign survives the round trip visibly.
  s.integer1 = -1;
  s.text4 = "t4";
  s.text5 = "t5";
  s.version = VersionTriple(2, 4, 1000);
  s.value1 = 7;
  s.textList1 = {"a", "b"};
  s.textList2 = {"c"};
  s.onvifUsers = {{1, "onvif", 2}};
  Group group;
  group.token = 3;
  group.name = "group";
  group.list = {1, 2};
  group.flag3 = true;
  s.groups = {group};
  s.users = {{4, "user", 3, {1, 2}}};
  // The file entry's size 1 << 20 is 1048576.
  s.files = {{5, "/mnt/a", "/data/a.tvn", 64, 1 << 20, true, 1, 1}};
  // The receiver carries a media URI, which ConvertReceivers requires.
  s.receivers = {{6, 1, "rtsp://127.0.0.1/a", false, "x", "y", {"p=1"}, 3}};
  Recording recording;
  recording.token = 8;
  recording.name = "front door";
  recording.latitude = 1.5;
  recording.longitude = -2.5;
  recording.activejob = 9;
  RecordingTrack track;
  track.id = 1;
  track.token = "10";
  // Two pairs, so the list form of pairlist2 is written rather than a single pair.
  track.pairlist2 = {{1, 2}, {3, 4}};
  recording.tracks = {track};
  s.recordings = {recording};
  s.serverLogMessages = {{11, 2, "log"}};
  s.integer2 = -2;
  Layout layout;
  layout.token = 12;
  layout.name = "layout";
  layout.windows.resize(1);
  layout.windows[0].views1.resize(2);
  layout.windows[0].views2.resize(1);
  s.layouts = {layout};
  s.maps = {{13, "m1", "m2", "m3", 14}};
  // ~0 is the largest 64-bit value, the top of the range.
  s.valueTextItems = {{1, 2, 3, ~std::uint64_t{0}, "v1", "v2", "v3"}};
  s.integer3 = -3;
  s.integer4 = 4;
  s.integer5 = 5;
  s.value2 = 15;
  s.location = LatLong{51.5, -0.1};
  s.valuePairs = {{16, 17}};
  s.text6 = "t6";
  s.byteValue1 = 9;
  s.text7 = "t7";
  s.value3 = 18;
  s.textList3 = {"d"};
  s.plugins = {{19, "plugin", true, "cfg", 3, 1, "state"}};
  s.stringPairs = {{"k", "v", 1}};
  EventActionInput input{1, "in", {{1, "a"}}, {{2, -2, "b"}}, {{"c", 3, "d"}}, {{4, "e"}}, {{5, "f"}}, {{6, 6, "g"}}};
  EventActionOutput output{2, "out", {1}, {2}, {3}, {{"h", 4, "i"}}, {{5, 5, "j"}}, {{6, "k"}}};
  s.eventActions = {{20, "action", {input}, {output}, false}};
  s.mqtt = {"broker", 1883, "user", "topic", true, "client"};
  s.value4 = 21;
  Item8101Settings settings;
  settings.options1 = Item8101Options{1, {1, 2}, 2, {}, 3, {3}, 4, 5, 6};
  settings.triple2 = Item8101Triple{7, 8, 9};
  // std::nullopt leaves the record's last member empty, so an absent optional is written too.
  Item8101Record record{22, "record", 1, 2, 3, 4, Item8101Bytes{1, 2, 3, 4}, std::nullopt};
  s.items8101 = {{23, -5, "item", {{"group", {{{1, 2}, 3, 4, 5, 6, 7, 8}}}}, settings, {record}}};
  s.mediaProfiles = {{"profile", "token", 24, 25}};
  s.shortList1 = {1, 2};
  s.text8 = "t8";
  DisplayPane pane;
  pane.token = 26;
  pane.text = "playing";
  pane.number5 = -6;
  s.displays = {{27, "d1", "d2", "d3", 28, 29, -7, "d4", {{30, 1, 2, {pane}}}, 31}};
  s.shortList2 = {3};
  s.shortList3 = {4, 5};
  s.shortValue1 = 32;
  s.shortValue2 = 33;
  s.flag1 = true;
  s.numberedStrings = {{1, 2, 3, "n1", "n2", 34}};
  s.byteIntTriples = {{1, -2, 3}};
  s.flag2 = true;
  s.bookmarks = {{35, "mark", {1}, {2}, {3}, 100, 200, "note"}};
  s.text9 = "t9";
  s.flag3 = true;
  s.byteValue2 = 0;  // off its absent value 2: must be stored
  s.text10 = "t10";
  s.text11 = "t11";
  s.ldap = {true, "ldap.example", 389, true, "dn", "base", "filter", "user", "secret"};
  s.nodeRecordings = {{36, "n1", "n2", 37, "n3", {recording}}};
  s.text12 = "t12";
  s.value5 = 38;
  s.text13 = "t13";
  s.clips = {{39, "clip", {1, 2}, 1, 2, 3, 4, "text"}};
  s.flag4 = true;
  s.ioDevices = {{"io", {{1, "name"}}, {{2, 1, true, false}}, {{3, 0, false, true}}}};
  s.byteValue3 = 40;
  s.text14 = "t14";
  s.typedStrings = {{1, "typed"}};
  // The second relay entry leaves two members as {}, beside a first entry with both set.
  s.shellyDevices = {{41, "shelly", "s2", "s3", true, {{1, true}}, {{2, true, 0.5, false}, {3, false, {}, {}}}, 42}};
  s.rtmpOutputs = {{43, "rtmp", 44, "a", "b", 1935, "c"}};
  s.text15 = "t15";
  Node node;
  node.token = 45;
  node.texts = {"x"};
  node.addresses = {{"127.0.0.1", 80}};
  s.nodes = {node};
  s.schedules = {{46, "schedule", {{1, 0, 1}, 0}, true}};
  s.smtpServers = {{47, "smtp", "from", 25, "a", "b", "c", "d"}};
  // emplace creates the hardware stats, which are otherwise empty; the copy test dereferences them
  // and indexes devices[0].
  s.hardwareStats.emplace();
  s.hardwareStats->value1 = 48;
  s.hardwareStats->floatValue = 0.25;
  s.hardwareStats->devices = {{"cpu", "x86", 1, 2, 3, 1, {}}};
  s.hardwareStats->entries = {{"disk", "sda", 1, 2, 3, 4, 5}};
  s.flag5 = true;
  s.flag6 = true;
  return s;
}

// A fresh builder on each call makes the bytes depend only on the state, so two calls can be
// compared.
std::vector<std::uint8_t> Bytes(const ServerState& state) {
  flatbuffers::FlatBufferBuilder fbb;
  // The buffer is read right after, so BuildSubscribeResponse must leave fbb finished.
  state.BuildSubscribeResponse(fbb);
  return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

}  // namespace tavorin::client::testing_state
