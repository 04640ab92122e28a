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
  const GETSTATERESPONSE d;
  std::string out = testing_support::NotificationLine(GETSTATERESPONSE::kName, r.error.code, r.error.text);
#define TAVORIN_SNAPSHOT_MEMBER(type, name) \
  if (Text(r.name) != Text(d.name)) out += "\n" #name "=" + Text(r.name);
#include "client/model/server_state.def"
  if (Text(r.location) != Text(d.location)) out += "\nlocation=" + Text(r.location);
  return out;
}
std::string Line(const SUBSCRIBERESPONSE& r) {
  const SUBSCRIBERESPONSE d;
  std::string out = testing_support::NotificationLine(SUBSCRIBERESPONSE::kName, r.error.code, r.error.text);
#define TAVORIN_SNAPSHOT_MEMBER(type, name) \
  if (Text(r.name) != Text(d.name)) out += "\n" #name "=" + Text(r.name);
#define TAVORIN_STATE_MEMBER TAVORIN_SNAPSHOT_MEMBER
#include "client/model/server_state.def"
  return out;
}

class StateReplies : public ReplyTest {
 protected:
  std::string Reply(std::uint16_t type, const std::string& body) override {
    const auto line_of = [](const auto& response) { return Line(response); };
    switch (static_cast<MessageType>(type)) {
      case MessageType::GETSTATE:
        return client_->Reply(client_->Registries().registryGetState_, type, body, line_of);
      case MessageType::SUBSCRIBE:
        return client_->Reply(client_->Registries().registrySubscribe_, type, body, line_of);
      default:
        return "no state reply has this type";
    }
  }
};

// The state replies: the leading parameters, and the elements of the lists that lack what they need
// left out (an empty text is a text, only absent ones count).
TEST_F(StateReplies, ParametersAndIncompleteElementsLeftOut) {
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
  ExpectLines(kRows);
}

}  // namespace
}  // namespace tavorin::client
