// The two state replies, decoded from bodies that flatc wrote from JSON through the schema: their
// leading parameters, the defaults of absent members, and the elements of the state's lists that lack
// what they need left out. Each response is written as its changed members, one per line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "client/connection/tests/reply_client.hpp"

namespace tavorin::client {
namespace {

// The state replies: the name and error, then one "member=value" line per member that differs from a
// default-made reply, so that a row names only what its body sets.
std::string Line(const GETSTATERESPONSE& r) {
  // The default-made reply is the baseline. A member shows up only when its Text rendering differs
  // from this baseline, so a body that sets a member to its default value prints nothing for it.
  // Values that the decoder fills in by itself do differ from the baseline. The MQTT port 1883 and
  // LDAP port 389 of a SUBSCRIBE reply without those tables are examples, so they appear in every
  // SUBSCRIBE row.
  const GETSTATERESPONSE d;
  std::string out = testing_support::NotificationLine(GETSTATERESPONSE::kName, r.error.code, r.error.text);
// Each entry of server_state.def expands to one comparison, and #name turns the member name into
// its key. The text_0 of the body therefore prints as text1="t0", in the order the .def lists the
// members.
#define TAVORIN_SNAPSHOT_MEMBER(type, name) \
  if (Text(r.name) != Text(d.name)) out += "\n" #name "=" + Text(r.name);
#include "client/model/server_state.def"
  // location is compared after every .def member, so in a GETSTATE row it is always the last line,
  // for example location={51.5, -0.25}.
  if (Text(r.location) != Text(d.location)) out += "\nlocation=" + Text(r.location);
  return out;
}
std::string Line(const SUBSCRIBERESPONSE& r) {
  const SUBSCRIBERESPONSE d;
  std::string out = testing_support::NotificationLine(SUBSCRIBERESPONSE::kName, r.error.code, r.error.text);
#define TAVORIN_SNAPSHOT_MEMBER(type, name) \
  if (Text(r.name) != Text(d.name)) out += "\n" #name "=" + Text(r.name);
// Mapping TAVORIN_STATE_MEMBER onto the same expansion also prints the members declared that way,
// such as mqtt, nodes and schedules. These appear only in SUBSCRIBE lines, while the GETSTATE Line
// above does not define this macro.
#define TAVORIN_STATE_MEMBER TAVORIN_SNAPSHOT_MEMBER
#include "client/model/server_state.def"
  return out;
}

class StateReplies : public ReplyTest {
 protected:
  std::string Reply(std::uint16_t type, const std::string& body) override {
    // A single generic lambda serves both registries, because the call to Line inside it resolves
    // by the response type each registry decodes.
    const auto line_of = [](const auto& response) { return Line(response); };
    switch (static_cast<MessageType>(type)) {
      case MessageType::GETSTATE:
        // The registry that matches the row's type is passed in, so the body is decoded as that
        // type's response.
        return client_->Reply(client_->Registries().registryGetState_, type, body, line_of);
      case MessageType::SUBSCRIBE:
        return client_->Reply(client_->Registries().registrySubscribe_, type, body, line_of);
      default:
        // Any other type returns a text that no expected line can equal, so a row with a wrong
        // type fails its comparison.
        return "no state reply has this type";
    }
  }
};

// The state replies: the leading parameters, and the elements of the lists that lack what they need
// left out (an empty text is a text, only absent ones count).
TEST_F(StateReplies, ParametersAndIncompleteElementsLeftOut) {
  // Each row gives a type, the schema table name, a JSON body and the expected line. In items_33,
  // {"text_0": "c"} and {"text_1": "d"} each lack a text and are dropped, while {"e", ""} stays
  // with number 0. In items_37, token 8 keeps its list_3 element as {"", []}, because the only
  // list_1 entry lacks pair_0. The display with token 2 has no state and is dropped. The schedule
  // with token 4 lacks bytes_3 and is dropped, while the one without a token stays as token 0.
  static constexpr ReplyRow kRows[] = {
      {MessageType::SUBSCRIBE, "SubscribeResponse",
       R"({"text_0": "t0", "text_1": "t1", "text_2": "t2", "number_3": -3, "text_4": "t4", "text_5": "t5",
           "version": {"major": 1, "minor": 2, "build": 3}, "number_7": 7, "text_list_8": ["a"], "text_list_9": [],
           "onvif_users": [], "groups": [], "users": [], "files": [], "receivers": [], "recordings": [],
           "server_log_messages": [], "items_33": [{"text_0": "a", "text_1": "b", "number_2": 1}, {"text_0": "c"}, {"text_1": "d"}, {"text_0": "e", "text_1": ""}], "items_37": [{"token": 8, "list_3": [{"list_1": [{"number_1": 9}]}]}, {"token": 7, "text_2": "", "list_3": [{"text_0": "g", "list_1": [{"pair_0": {"number_0": 1, "number_1": 2}, "number_1": 3, "number_2": 4, "number_3": 5, "number_4": 6, "number_5": 7, "number_6": 8}]}], "part_4": {}, "list_5": []}], "items_41": [{"number_1": 5}, {"text_0": "x", "number_1": 2}], "displays": [{"token": 2, "name": "", "text_2": "", "address": ""}, {"token": 1, "name": "", "text_2": "", "address": "", "state": {"status": "Connected", "layouts": []}}], "nodes": [{"token": 5, "item_9": {"number_1": 80}, "items_13": [{"number_1": 6}]}, {"token": 43, "text_1": "n1", "text_2": "n2", "flag_3": true, "flag_5": true, "text_list_7": ["x", "y"], "flag_8": true, "item_9": {"text_0": "addr", "number_1": 80}, "text_10": "t3", "flag_11": true, "item_12": {"text_0": "b", "number_1": 443}, "items_13": [{"text_0": "e1", "number_1": 1}, {"text_0": "e2", "number_1": 2}]}], "schedules": [{"token": 4}, {"token": 3, "text_2": "", "bytes_3": [1, 0]}, {"bytes_3": [0, 1, 255]}]})",
       "SUBSCRIBERESPONSE(0, \"\")\n"
       R"(text1="t0")"
       "\n"
       R"(text2="t1")"
       "\n"
       R"(text3="t2")"
       "\n"
       "integer1=-3\n"
       R"(text4="t4")"
       "\n"
       R"(text5="t5")"
       "\n"
       R"(version={"1.2.3"})"
       "\n"
       "value1=7\n"
       R"(textList1=["a"])"
       "\n"
       R"(stringPairs=[{"a", "b", 1}, {"e", "", 0}])"
       "\n"
       // Without its table the MQTT port is 1883, the LDAP port 389, and byteValue2 reads 2.
       R"(mqtt={"", 1883, "", "", false, ""})"
       "\n"
       R"(items8101=[{8, 0, "", [{"", []}], {-, -, -, -, -, -}, []}, )"
       R"({7, 0, "", [{"g", [{{1, 2}, 3, 4, 5, 6, 7, 8}]}], {-, -, -, -, -, -}, []}])"
       "\n"
       R"(textBytes=[{"x", 2}])"
       "\n"
       R"(displays=[{1, "", "", "", 0, 0, 0, "Connected", [], 0}])"
       "\n"
       "byteValue2=2\n"
       R"(ldap={false, "", 389, false, "", "", "", "", ""})"
       "\n"
       // A node's endpoint without text is the empty endpoint (its number is not kept), and leaves the list.
       R"(nodes=[{5, "", "", false, false, false, false, [], false, {"", 0}, "", false, {"", 0}, []}, )"
       R"({43, "n1", "n2", true, false, true, false, ["x", "y"], true, {"addr", 80}, "t3", true, {"b", 443}, )"
       R"([{"e1", 1}, {"e2", 2}]}])"
       "\n"
       // Any nonzero byte is a set entry.
       R"(schedules=[{3, "", {[1, 0], 0}, false}, {0, "", {[0, 1, 1], 0}, false}])"},
      {MessageType::GETSTATE, "GetStateResponse",
       R"({"text_0": "t0", "text_1": "t1", "text_2": "t2", "number_3": -3, "text_4": "t4", "text_5": "t5",
           "version": {"major": 1, "minor": 2, "build": 3}, "number_7": 7, "text_list_8": ["a"], "text_list_9": [],
           "onvif_users": [], "groups": [], "users": [], "files": [], "receivers": [], "recordings": [],
           "server_log_messages": [], "number_17": 17, "lat_long": {"latitude": 51.5, "longitude": -0.25}})",
       "GETSTATERESPONSE(0, \"\")\n"
       R"(text1="t0")"
       "\n"
       R"(text2="t1")"
       "\n"
       R"(text3="t2")"
       "\n"
       "integer1=-3\n"
       R"(text4="t4")"
       "\n"
       R"(text5="t5")"
       "\n"
       R"(version={"1.2.3"})"
       "\n"
       "value1=7\n"
       R"(textList1=["a"])"
       "\n"
       "integer2=17\n"
       "location={51.5, -0.25}"},
  };
  // The type of each row selects the registry in Reply above.
  ExpectLines(kRows);
}

// The lists and tables of both state replies, every field of every element set to a value of its own
// (a wrong field id or a member read from its neighbour changes the line): the two entry lists of both
// replies, and the text list 31, the number lists 39, 43 and 44, the item lists 33, 37, 38, 41, 48, 49, 58,
// 63, 68 and 69 and the mail servers of the SUBSCRIBE response (whose field 1 the client does not read).
// The parameters are present and empty, so the lines name only the lists (and the MQTT, LDAP and field-54
// defaults of a SUBSCRIBE response without them). A signed 64-bit number of StateEntryB reads as its
// two's complement.
TEST_F(StateReplies, ListsAndTablesFieldByField) {
  // Every value here is distinct, so a swapped field shows up. entries_b number_1 of -22 prints as
  // 2^64 − 22 = 18446744073709551594, and -27 prints as 18446744073709551589. items_37 number_1 of
  // -372 stays signed. The entries_a element with token 17 lacks text_2 and is left out of maps.
  // In items_63, values 3 to 5 and 6 to 8 form the two vectors, and absent ones read 0. The smtp
  // number_1 of 742 never appears.
  static constexpr ReplyRow kRows[] = {
      {MessageType::SUBSCRIBE, "SubscribeResponse",
       R"({"text_0": "", "text_1": "", "text_2": "", "text_4": "", "version": {"major": 0, "minor": 0, "build": 0},
           "text_list_8": [], "text_list_9": [], "onvif_users": [], "groups": [], "users": [], "files": [],
           "receivers": [], "recordings": [], "server_log_messages": [],
           "entries_a": [{"token": 11, "text_1": "ea1", "text_2": "ea2", "text_3": "ea3", "number_4": 14},
                         {"token": 15, "text_1": "eb1", "text_2": "eb2", "text_3": "eb3", "number_4": 16},
                         {"token": 17, "text_1": "x", "text_3": "y"}],
           "entries_b": [{"token": 21, "number_1": -22, "number_2": 23, "number_3": 24, "text_4": "b4", "text_5": "b5", "text_6": "b6"},
                         {"token": 25, "number_1": 26, "number_2": -27, "number_3": 28, "text_4": "c4", "text_5": "c5", "text_6": "c6"}],
           "text_list_31": ["l31a", "l31b"],
           "items_33": [{"text_0": "p0", "text_1": "p1", "number_2": 31}, {"text_0": "q0", "text_1": "q1", "number_2": 32}],
           "items_37": [{"token": 371, "number_1": -372, "text_2": "n37",
                         "list_3": [{"text_0": "g1", "list_1": [{"pair_0": {"number_0": 1, "number_1": 2}, "number_1": -3, "number_2": 4, "number_3": 5, "number_4": 6, "number_5": 7, "number_6": 8}]},
                                    {"text_0": "g2", "list_1": [{"pair_0": {"number_0": 9, "number_1": 10}, "number_1": 11, "number_2": 12, "number_3": 13, "number_4": 14, "number_5": 15, "number_6": 16},
                                                                {"pair_0": {"number_0": 17, "number_1": 18}, "number_1": 19, "number_2": 20, "number_3": 21, "number_4": 22, "number_5": 23, "number_6": 24}]}],
                         "part_4": {"part_0": {"byte_0": 41, "bytes_1": [42, 43], "byte_2": 44, "bytes_3": [45], "byte_4": 46, "bytes_5": [47, 48, 49], "number_6": 50, "number_7": 51, "number_8": 52},
                                    "triple_1": {"number_0": 53, "number_1": 54, "number_2": 55},
                                    "part_2": {"byte_0": 61, "bytes_1": [62], "byte_2": 63, "bytes_3": [64, 65], "byte_4": 66, "bytes_5": [67], "number_6": 68, "number_7": 69, "number_8": 70},
                                    "triple_3": {"number_0": 71, "number_1": 72, "number_2": 73},
                                    "part_4": {"byte_0": 74, "bytes_1": [75], "byte_2": 76, "bytes_3": [77], "byte_4": 78, "bytes_5": [79, 80], "number_6": 81, "number_7": 82, "number_8": 83},
                                    "triple_5": {"number_0": 84, "number_1": 85, "number_2": 86}},
                         "list_5": [{"token": 91, "text_1": "r1", "number_2": 92, "number_3": 93, "number_4": 94, "number_5": 95,
                                     "part_6": {"byte_0": 96, "byte_1": 97, "byte_2": 98, "number_3": 99}, "part_7": {"number_0": -100}},
                                    {"token": 101, "text_1": "r2", "number_2": 102, "number_3": 103, "number_4": 104, "number_5": 105}]}],
           "items_38": [{"text_0": "m0", "text_1": "m1", "number_2": 382, "number_3": 383}, {"text_0": "n0", "text_1": "n1", "number_2": 384, "number_3": 385}],
           "numbers_39": [391, 392],
           "items_41": [{"text_0": "t41", "number_1": 41}, {"text_0": "u41", "number_1": 42}],
           "numbers_43": [431], "numbers_44": [441, 442, 443],
           "items_48": [{"number_0": -481, "number_1": 482, "number_2": 483, "text_3": "s3", "text_4": "s4", "number_5": 485},
                        {"number_0": 486, "number_1": -487, "number_2": 488, "text_3": "w3", "text_4": "w4", "number_5": 489}],
           "items_49": [{"byte_0": 49, "number_1": -491, "number_2": 492}, {"byte_0": 50, "number_1": 493, "number_2": -494}],
           "items_58": [{"token": 581, "text_1": "o1", "text_2": "o2", "number_3": 583, "text_4": "o4",
                         "recordings": [{"token": 585, "text_1": "r58", "name": "rec58", "location": "loc58", "description": "desc58", "text_5": "t58e", "text_6": "t58f", "retention_time": 5858, "jobs": [], "tracks": []}]},
                        {"token": 586, "text_1": "v1", "text_2": "v2", "number_3": 587, "text_4": "v4", "recordings": []}],
           "items_63": [{"token": 631, "flag_1": true, "text_2": "sp1", "value_3": 0.5, "value_4": 1.5, "value_5": 2.5,
                         "value_6": 3.5, "value_7": 4.5, "value_8": 5.5, "value_9": 6.5},
                        {"token": 632, "text_2": "sp2", "value_4": -1.25, "value_8": 7.75}],
           "items_68": [{"number_0": 68, "text_1": "ty68"}, {"number_0": 69, "text_1": "ty69"}],
           "items_69": [{"token": 691, "text_1": "sh1", "text_2": "sh2", "text_3": "sh3", "flag_4": true,
                         "pairs_5": [{"number_0": 692, "byte_1": 1}, {"number_0": 693}],
                         "entries_6": [{"number_0": -694, "flag_1": true, "value_2": {"value": 0.5}, "flag_3": {"value": true}}, {"number_0": 695}],
                         "number_7": 696},
                        {"token": 697, "text_2": "no first text"}],
           "smtp_servers": [{"token": 741, "number_1": 742, "text_2": "m2", "text_3": "m3", "number_4": 744, "text_5": "m5",
                             "text_6": "m6", "text_7": "m7", "text_8": "m8"}]})",
       "SUBSCRIBERESPONSE(0, \"\")\n"
       R"(maps=[{11, "ea1", "ea2", "ea3", 14}, {15, "eb1", "eb2", "eb3", 16}])"
       "\n"
       R"(valueTextItems=[{21, 18446744073709551594, 23, 24, "b4", "b5", "b6"}, )"
       R"({25, 26, 18446744073709551589, 28, "c4", "c5", "c6"}])"
       "\n"
       R"(textList3=["l31a", "l31b"])"
       "\n"
       R"(stringPairs=[{"p0", "p1", 31}, {"q0", "q1", 32}])"
       "\n"
       R"(mqtt={"", 1883, "", "", false, ""})"
       "\n"
       R"(items8101=[{371, -372, "n37", )"
       R"([{"g1", [{{1, 2}, -3, 4, 5, 6, 7, 8}]}, )"
       R"({"g2", [{{9, 10}, 11, 12, 13, 14, 15, 16}, {{17, 18}, 19, 20, 21, 22, 23, 24}]}], )"
       R"({{41, [42, 43], 44, [45], 46, [47, 48, 49], 50, 51, 52}, {53, 54, 55}, )"
       R"({61, [62], 63, [64, 65], 66, [67], 68, 69, 70}, {71, 72, 73}, )"
       R"({74, [75], 76, [77], 78, [79, 80], 81, 82, 83}, {84, 85, 86}}, )"
       R"([{91, "r1", 92, 93, 94, 95, {96, 97, 98, 99}, {-100}}, {101, "r2", 102, 103, 104, 105, -, -}]}])"
       "\n"
       R"(mediaProfiles=[{"m0", "m1", 382, 383}, {"n0", "n1", 384, 385}])"
       "\n"
       "shortList1=[391, 392]\n"
       R"(textBytes=[{"t41", 41}, {"u41", 42}])"
       "\n"
       "shortList2=[431]\n"
       "shortList3=[441, 442, 443]\n"
       R"(numberedStrings=[{-481, 482, 483, "s3", "s4", 485}, {486, -487, 488, "w3", "w4", 489}])"
       "\n"
       R"(byteIntTriples=[{49, -491, 492}, {50, 493, -494}])"
       "\n"
       "byteValue2=2\n"
       R"(ldap={false, "", 389, false, "", "", "", "", ""})"
       "\n"
       R"(nodeRecordings=[{581, "o1", "o2", 583, "o4", )"
       R"([{585, "r58", "rec58", "loc58", "desc58", "t58e", "t58f", 5858, )"
       R"(false, false, 0, -, -, [], [], -, 0, -, -, [], 0, false, [0, 0, 0], [0, 0, 0]}]}, )"
       R"({586, "v1", "v2", 587, "v4", []}])"
       "\n"
       R"(spatialItems=[{631, true, "sp1", [0.5, 1.5, 2.5], [3.5, 4.5, 5.5], 6.5}, )"
       R"({632, false, "sp2", [0, -1.25, 0], [0, 0, 7.75], 0}])"
       "\n"
       R"(typedStrings=[{68, "ty68"}, {69, "ty69"}])"
       "\n"
       R"(shellyDevices=[{691, "sh1", "sh2", "sh3", true, [{692, true}, {693, false}], )"
       R"([{-694, true, 0.5, true}, {695, false, -, -}], 696}])"
       "\n"
       R"(smtpServers=[{741, "m2", "m3", 744, "m5", "m6", "m7", "m8"}])"},
      {MessageType::GETSTATE, "GetStateResponse",
       R"({"text_0": "", "text_1": "", "text_2": "", "text_4": "", "version": {"major": 0, "minor": 0, "build": 0},
           "text_list_8": [], "text_list_9": [], "onvif_users": [], "groups": [], "users": [], "files": [],
           "receivers": [], "recordings": [], "server_log_messages": [],
           "entries_a": [{"token": 1001, "text_1": "f1", "text_2": "f2", "text_3": "f3", "number_4": 1004},
                         {"token": 1005, "text_2": "z"}],
           "entries_b": [{"token": 1011, "number_1": 1012, "number_2": -1013, "number_3": 1014, "text_4": "h4", "text_5": "h5", "text_6": "h6"},
                         {"token": 1015}]})",
       "GETSTATERESPONSE(0, \"\")\n"
       R"(maps=[{1001, "f1", "f2", "f3", 1004}])"
       "\n"
       // An element without its texts keeps the empty ones.
       R"(valueTextItems=[{1011, 1012, 18446744073709550603, 1014, "h4", "h5", "h6"}, {1015, 0, 0, 0, "", "", ""}])"},
  };
  // The GETSTATE row prints only maps and valueTextItems, because its empty parameters equal the
  // defaults and GETSTATE has no MQTT or LDAP defaults.
  ExpectLines(kRows);
}

}  // namespace
}  // namespace tavorin::client
