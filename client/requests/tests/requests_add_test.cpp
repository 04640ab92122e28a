// The add requests against the fake server: what their bodies carry where the field ids leave the
// argument order, where fields are never written, where defaults are left out and empty texts and lists
// are kept; and the three add replies that name the new object.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/connection/quiet_client.hpp"
#include "requests_add_generated.h"
#include "requests_generated.h"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/table_fields.hpp"
#include "utility/flatbuffers_access.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::Get;
using testing_support::Reaction;
using testing_support::StoredFieldIds;
using Ids = std::vector<int>;
using Texts = std::vector<std::string>;
using Values = std::vector<std::uint64_t>;
using Numbers = std::vector<std::int64_t>;

// Scalars of any width and sign side by side, to compare a table's numbers in one step.
template <class... T>
Numbers Nums(T... values) {
  // Every argument is cast to int64, so unsigned fields and signed ones such as -4 or -15 compare
  // in one literal; the test values are small enough to keep their value.
  return {static_cast<std::int64_t>(values)...};
}

// A connected client on a two-thread io context and the fake server it talks to.
class AddRequests : public testing_support::ConnectedClientTest<> {
 protected:
  AddRequests() : ConnectedClientTest("AddRequests") {}
};

// The elements of a vector of scalars; an absent vector reads as empty.
template <class T>
std::vector<T> List(const flatbuffers::Vector<T>* vector) {
  return vector ? std::vector<T>(vector->begin(), vector->end()) : std::vector<T>();
}

template <class Request>
const Request* Root(const std::string& body) {
  // Reads the root offset straight from the body's bytes without verifying; the returned pointer
  // points into `body`, which must outlive it.
  return flatbuffers::GetRoot<Request>(body.data());
}

// One request as sent and what its body must hold; the server has verified the body against the
// request's table before `check` sees it.
struct BodyCase {
  const char* name;
  MessageType type;
  // Sends one request through the client and blocks on its reply, returning the reply's error,
  // which the test expects to be success.
  Error (*send)(QuietClient&);
  void (*check)(const std::string& body);
};

const std::vector<BodyCase>& BodyCases() {
  // Built once and kept for the process; the cases run in this order against one server, and
  // because each send waits for its reply, the last body of a type is always the one its own case
  // sent.
  static const std::vector<BodyCase> cases = {
      {"AddRecording with one coordinate, a zero and a negative zero", MessageType::ADDRECORDING,
       [](QuietClient& c) {
         // Arguments: six empty texts, retention 0, two zero bytes, orientation -0.0, no latitude,
         // longitude 2.5, type 0, byteA 1, byteB 0.
         return c.AddRecording("", "", "", "", "", "", 0, 0, 0, -0.0, std::nullopt, 2.5, 0, 1, 0).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddRecordingRequest>(body);
         // The six texts are stored though empty; of the scalars only byteA = 1 (field 7) differs
         // from its default, since -0.0 compares equal to 0.0, and longitude 2.5 without a
         // latitude gives no position.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2, 3, 4, 5, 7}));
         EXPECT_EQ(r->flag_7(), 1);
       }},
      {"AddRecording with both coordinates zero and bytes above 1", MessageType::ADDRECORDING,
       [](QuietClient& c) {
         // NaN orientation and both coordinates 0.0, with every byte above 1 so a value clamped to
         // a bool would show.
         return c.AddRecording("a", "b", "c", "d", "e", "f", 9, 2, 3, std::nan(""), 0.0, 0.0, 4, 5, 6).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddRecordingRequest>(body);
         // All fourteen fields are stored: NaN never equals the default, and two given coordinates
         // store the position even as zeros.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
         // Concatenating the six texts checks that textA to textF land in fields 0 to 5 in order.
         EXPECT_EQ(utility::Text(r->text_1()) + utility::Text(r->name()) + utility::Text(r->location()) +
                       utility::Text(r->description()) + utility::Text(r->text_5()) + utility::Text(r->text_6()),
                   "abcdef");
         // The two trailing arguments are fields 7 and 8, ahead of the two flags.
         EXPECT_EQ(Nums(r->retention_time(), r->flag_7(), r->flag_8(), r->adaptive_streaming(), r->relative_location(),
                        r->recording_type()),
                   (Numbers{9, 5, 6, 2, 3, 4}));
         EXPECT_TRUE(std::isnan(r->orientation()));
         ASSERT_NE(r->lat_long(), nullptr);
         // A sum of 0.0 shows both stored coordinates are zero.
         EXPECT_EQ(r->lat_long()->latitude() + r->lat_long()->longitude(), 0.0);
       }},
      {"AddRecordingJob without sources", MessageType::ADDRECORDINGJOB,
       [](QuietClient& c) { return c.AddRecordingJob(0, "", 0, 0, {}).get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddRecordingJobRequest>(body);
         // Token, enabled and priority are 0 and left out; the name (1) and the empty source list
         // (4) are still stored.
         EXPECT_EQ(StoredFieldIds(r), (Ids{1, 4}));
         EXPECT_EQ(r->sources()->size(), 0u);
       }},
      {"AddRecordingJob with an empty and a full source", MessageType::ADDRECORDINGJOB,
       [](QuietClient& c) {
         return c
             .AddRecordingJob(
                 7, "job", 2, 9,
                 {RecordingJobSourceSetting{}, RecordingJobSourceSetting{5, 6, {"a1", "a2"}, "ta", "tb", "tc", {"b1"}}})
             .get()
             .error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddRecordingJobRequest>(body);
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2, 3, 4}));
         EXPECT_EQ(Nums(r->recording_token(), r->enabled(), r->priority()), (Numbers{7, 2, 9}));
         ASSERT_EQ(r->sources()->size(), 2u);
         const auto* empty = r->sources()->Get(0);
         // A default source stores only its texts and lists (fields 2 to 6); its two zero scalars
         // are left out.
         EXPECT_EQ(StoredFieldIds(empty), (Ids{2, 3, 4, 5, 6}));
         const auto* full = r->sources()->Get(1);
         // The full source's two numbers 5 and 6 land in its first two fields.
         EXPECT_EQ(Nums(full->number_0(), full->byte_1()), (Numbers{5, 6}));
         EXPECT_EQ(utility::Texts(full->texts_2()), (Texts{"a1", "a2"}));
         EXPECT_EQ(utility::Text(full->text_3()) + utility::Text(full->text_4()) + utility::Text(full->text_5()),
                   "tatbtc");
         EXPECT_EQ(utility::Texts(full->texts_6()), Texts{"b1"});
       }},
      {"AddSchedule with an empty name and no flags", MessageType::ADDSCHEDULE,
       [](QuietClient& c) { return c.AddSchedule("", {}).get().error; },
       [](const std::string& body) {
         const auto* schedule = Root<schema::AddScheduleRequest>(body)->schedule();
         ASSERT_NE(schedule, nullptr);
         // The schedule's two leading scalars are zero and left out; the empty name and the empty
         // flag list fill fields 2 and 3.
         EXPECT_EQ(StoredFieldIds(schedule), (Ids{2, 3}));
         EXPECT_EQ(schedule->bytes_3()->size(), 0u);
       }},
      {"AddSchedule flags one byte each", MessageType::ADDSCHEDULE,
       [](QuietClient& c) {
         return c.AddSchedule("week", {true, false, false, true, true, false, true, false, true}).get().error;
       },
       [](const std::string& body) {
         const auto* schedule = Root<schema::AddScheduleRequest>(body)->schedule();
         EXPECT_EQ(utility::Text(schedule->text_2()), "week");
         // Nine bools become nine bytes of 1 or 0, one byte per flag and no bit packing.
         EXPECT_EQ(List(schedule->bytes_3()), (std::vector<std::uint8_t>{1, 0, 0, 1, 1, 0, 1, 0, 1}));
       }},
      {"AddSMTPServer without a port", MessageType::ADDSMTPSERVER,
       [](QuietClient& c) { return c.AddSMTPServer("a", "b", 0, "c", "d", "e", "").get().error; },
       [](const std::string& body) {
         const auto* smtp = Root<schema::AddSMTPServerRequest>(body)->smtp_server();
         ASSERT_NE(smtp, nullptr);
         // Port 0 equals its default, so field 4 is the only gap among fields 2 to 8; the empty
         // last text still stores field 8.
         EXPECT_EQ(StoredFieldIds(smtp), (Ids{2, 3, 5, 6, 7, 8}));
         EXPECT_EQ(utility::Text(smtp->text_2()) + utility::Text(smtp->text_3()) + utility::Text(smtp->text_5()) +
                       utility::Text(smtp->text_6()) + utility::Text(smtp->text_7()),
                   "abcde");
       }},
      {"AddSMTPServer with a port", MessageType::ADDSMTPSERVER,
       [](QuietClient& c) { return c.AddSMTPServer("", "", 587, "", "", "", "").get().error; },
       [](const std::string& body) {
         const auto* smtp = Root<schema::AddSMTPServerRequest>(body)->smtp_server();
         EXPECT_EQ(StoredFieldIds(smtp), (Ids{2, 3, 4, 5, 6, 7, 8}));
         // A nonzero port fills the gap, giving all seven fields.
         EXPECT_EQ(smtp->number_4(), 587);
       }},
      {"AddBookmark in field order", MessageType::ADDBOOKMARK,
       [](QuietClient& c) {
         // The arguments map one to one onto fields 0 to 7 of the bookmark.
         return c.AddBookmark(0, "title", {1}, {2, 3}, {}, 4, 0, "").get().error;
       },
       [](const std::string& body) {
         const auto* bookmark = Root<schema::AddBookmarkRequest>(body)->bookmark();
         ASSERT_NE(bookmark, nullptr);
         // The leading 0 (field 0) and the second zero (field 6) are left out; the empty list and
         // the empty text still store fields 4 and 7.
         EXPECT_EQ(StoredFieldIds(bookmark), (Ids{1, 2, 3, 4, 5, 7}));
         EXPECT_EQ(utility::Text(bookmark->title()), "title");
         EXPECT_EQ(List(bookmark->recording_tokens()), Values{1});
         EXPECT_EQ(List(bookmark->groups()), (Values{2, 3}));
         EXPECT_EQ(bookmark->start(), 4u);
       }},
      {"AddEventAction with two empty lists", MessageType::ADDEVENTACTION,
       [](QuietClient& c) { return c.AddEventAction("", {}, {}, 0).get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddEventActionRequest>(body);
         // Only the name and the two empty lists are stored; enabled 0 is left out.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2}));
         EXPECT_EQ(r->inputs()->size(), 0u);
         EXPECT_EQ(r->outputs()->size(), 0u);
       }},
      {"AddEventAction entries keep their wire order", MessageType::ADDEVENTACTION,
       [](QuietClient& c) {
         // Each input list gets one element of its own shape, so the check can tell from the
         // element which wire field it went to.
         EventActionInput input;
         input.type = 3;
         input.list1 = {{11, "pair"}};
         input.list2 = {{12, -1, "triple"}};
         EventActionOutput output;
         output.list1 = {21};
         output.list2 = {22};
         output.list3 = {23};
         return c.AddEventAction("action", {input}, {output}, 2).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddEventActionRequest>(body);
         EXPECT_EQ(r->enabled(), 2);
         ASSERT_EQ(r->inputs()->size(), 1u);
         const auto* input = r->inputs()->Get(0);
         // The input's type 3 and its texts and lists fill all eight fields.
         EXPECT_EQ(StoredFieldIds(input), (Ids{0, 1, 2, 3, 4, 5, 6, 7}));
         // The triples of list2 land in field 1 and the pairs of list1 in field 2, against the
         // order of the struct's members.
         EXPECT_EQ(input->list_1()->Get(0)->number_2(), 12u);  // the triples are field 1
         EXPECT_EQ(input->list_2()->Get(0)->token(), 11u);     // the first pairs field 2
         const auto* output = r->outputs()->Get(0);
         EXPECT_EQ(StoredFieldIds(output), (Ids{1, 2, 3, 4, 5, 6, 7}));
         EXPECT_EQ(List(output->users()), Values{21});
         EXPECT_EQ(output->list_3()->Get(0), 23u);  // the numbers stand between the two token lists
         EXPECT_EQ(List(output->recording_tokens()), Values{22});
       }},
      {"AddTrack as video without file tokens", MessageType::ADDTRACK,
       [](QuietClient& c) { return c.AddTrack(5, 0, "", 0, 0, 0, 0, 0, 0, 0, {}).get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddTrackRequest>(body);
         // Only the token 5 (field 0), the empty text (2) and the empty file list (7) are stored;
         // the zero scalars, the track type included, are left out.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 2, 7}));
         EXPECT_EQ(r->files()->size(), 0u);
       }},
      {"AddTrack puts the file tokens before the event settings", MessageType::ADDTRACK,
       [](QuietClient& c) {
         return c.AddTrack(5, 2, "d", 1, 2, 3, 4, 5, 6, 7, {8, 9}).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddTrackRequest>(body);
         EXPECT_EQ(Nums(r->track_type(), r->fixed_files(), r->digital_signatures(), r->encrypt(), r->flush_frequency(),
                        r->record_on_event(), r->pre_event_time(), r->post_event_time()),
                   (Numbers{2, 1, 2, 3, 4, 5, 6, 7}));
         // The file list, last among the arguments, reads back at field 7, ahead of the event
         // settings that come earlier in the argument list.
         EXPECT_EQ(List(r->files()), (Values{8, 9}));
       }},
      {"AddTrack2 with every argument zero or empty", MessageType::ADDTRACK2,
       [](QuietClient& c) {
         return c
             .AddTrack2(0, 0, 0, 0, "", 0, 0, 0, 0, 0, 0, 0, {}, "", "", "", {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, {}, 0,
                        0, 0, {}, {})
             .get()
             .error;
       },
       [](const std::string& body) {
         // Thirteen fields with every argument zero or empty: four texts, eight text lists and the
         // file list; no scalar is stored.
         EXPECT_EQ(StoredFieldIds(Root<schema::AddTrack2Request>(body)),
                   (Ids{3, 8, 9, 10, 11, 12, 13, 14, 23, 25, 26, 30, 31}));
       }},
      {"AddTrack2 moves every argument to its field", MessageType::ADDTRACK2,
       [](QuietClient& c) {
         return c
             .AddTrack2(1, 2, 3, -4, "tA", 5, 6, 7, 8, 9, 10, 11, {12}, "tB", "tC", "tD", {"sA"}, {"sB"}, {"sC"},
                        {"sD"}, {"sE"}, 13, 14, -15, 16, 17, {"sF"}, 18, 19, 20, {"sG"}, {"sH"})
             .get()
             .error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddTrack2Request>(body);
         // The numbers in argument order; the first argument is field 29.
         EXPECT_EQ(Nums(r->byte_29(), r->recording_token(), r->number_1(), r->track_type(), r->fixed_files(),
                        r->digital_signatures(), r->encrypt(), r->flush_frequency(), r->record_on_event(),
                        r->pre_event_time(), r->post_event_time(), r->byte_15(), r->byte_19(), r->number_20(),
                        r->number_21(), r->byte_22(), r->byte_24(), r->byte_27(), r->byte_28()),
                   (Numbers{1, 2, 3, -4, 5, 6, 7, 8, 9, 10, 11, 13, 14, -15, 16, 17, 18, 19, 20}));
         EXPECT_EQ(utility::Text(r->description()), "tA");
         EXPECT_EQ(List(r->files()), Values{12});
         EXPECT_EQ(utility::Text(r->text_9()) + utility::Text(r->text_10()) + utility::Text(r->text_11()), "tBtCtD");
         // The text lists are read in argument order: the fourth, fifth and sixth go to fields 26,
         // 25 and 23, not ascending.
         const Texts lists[] = {utility::Texts(r->texts_12()), utility::Texts(r->texts_13()),
                                utility::Texts(r->texts_14()), utility::Texts(r->texts_26()),
                                utility::Texts(r->texts_25()), utility::Texts(r->texts_23()),
                                utility::Texts(r->texts_30()), utility::Texts(r->texts_31())};
         EXPECT_EQ(lists[0][0] + lists[1][0] + lists[2][0] + lists[3][0] + lists[4][0] + lists[5][0] + lists[6][0] +
                       lists[7][0],
                   "sAsBsCsDsEsFsGsH");
       }},
      {"AddGroup with only its first byte", MessageType::ADDGROUP,
       [](QuietClient& c) {
         return c.AddGroup("", "", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddGroupRequest>(body);
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 4, 13, 14}));
         // byteA = 1 equals this field's default, so the field is left out of the stored ids yet
         // reads back as 1.
         EXPECT_EQ(r->flag_15(), 1);
       }},
      {"AddGroup scatters its bytes", MessageType::ADDGROUP,
       [](QuietClient& c) {
         return c.AddGroup("A", "B", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, {99}, 13, 14, 15, 16, 17, 18, 19, 20)
             .get()
             .error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddGroupRequest>(body);
         EXPECT_EQ(utility::Text(r->name()) + utility::Text(r->text_14()), "AB");
         // byteA to byteL by field: D E L at 1-3, G I J K C H F B at 5-12, A at 14.
         const std::vector<int> bytes = {r->flag_2(),  r->flag_3(),  r->flag_4(),  r->flag_6(),  r->flag_7(),
                                         r->flag_8(),  r->flag_9(),  r->flag_10(), r->flag_11(), r->flag_12(),
                                         r->flag_13(), r->flag_15(), r->flag_16(), r->flag_23()};
         // The eight bytes after the list, 13 to 20, follow the twelve scattered ones; 13 and 20
         // read back from flag_16 and flag_23.
         EXPECT_EQ(bytes, (std::vector<int>{4, 5, 12, 7, 9, 10, 11, 3, 8, 6, 2, 1, 13, 20}));
         EXPECT_EQ(List(r->list_5()), Values{99});
       }},
      {"AddRTMPOutput never writes its last two fields", MessageType::ADDRTMPOUTPUT,
       [](QuietClient& c) { return c.AddRTMPOutput("a", 1, "b", "c").get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddRTMPOutputRequest>(body);
         // All four arguments are stored, but the table's last two fields are never written.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2, 3}));
         EXPECT_EQ(utility::Text(r->text_4()), "c");
       }},
      {"AddONVIFUser with its default byte", MessageType::ADDONVIFUSER,
       [](QuietClient& c) { return c.AddONVIFUser("", "", 1).get().error; },
       [](const std::string& body) {
         // Byte 1 equals the field's default, so field 2 is left out.
         EXPECT_EQ(StoredFieldIds(Root<schema::AddONVIFUserRequest>(body)), (Ids{0, 1}));
       }},
      {"AddONVIFUser with a zero byte", MessageType::ADDONVIFUSER,
       [](QuietClient& c) { return c.AddONVIFUser("", "", 0).get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddONVIFUserRequest>(body);
         // Byte 0 differs from the default 1, so field 2 is stored with value 0.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2}));
         EXPECT_EQ(r->user_level(), 0);
       }},
      {"AddFile filling the disk", MessageType::ADDFILE,
       [](QuietClient& c) { return c.AddFile("/mnt", "/mnt/f", true, 0, 1048576, false).get().error; },
       [](const std::string& body) {
         // true and 1048576 are stored; the zero and false are left out, leaving gaps at fields 3
         // and 5.
         EXPECT_EQ(StoredFieldIds(Root<schema::AddFileRequest>(body)), (Ids{0, 1, 2, 4}));
       }},
      {"AddPlugin keeps a byte above 1", MessageType::ADDPLUGIN,
       [](QuietClient& c) {
         return c.AddPlugin("", 2, "", 0, {0, 255}).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddPluginRequest>(body);
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 2, 4}));
         // A byte of 2 is stored as 2, not narrowed to a bool 1; the byte list keeps 0 and 255 as
         // given.
         EXPECT_EQ(r->flag_2(), 2);
         EXPECT_EQ(List(r->bytes_4()), (std::vector<std::uint8_t>{0, 255}));
       }},
      {"AddUser", MessageType::ADDUSER, [](QuietClient& c) { return c.AddUser("name", "", 0, {}).get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddUserRequest>(body);
         // Both texts and the empty list are stored; the zero scalar (field 2) is left out.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 1, 3}));
         EXPECT_EQ(utility::Text(r->text_a()), "name");
       }},
      {"AddMap", MessageType::ADDMAP,
       [](QuietClient& c) {
         return c.AddMap("a", "b", {1, 2, 3}).get().error;
       },
       [](const std::string& body) {
         const auto* r = Root<schema::AddMapRequest>(body);
         EXPECT_EQ(utility::Text(r->text_a()) + utility::Text(r->text_b()), "ab");
         EXPECT_EQ(r->bytes()->size(), 3u);
       }},
      {"AddMediaProfile", MessageType::ADDMEDIAPROFILE,
       [](QuietClient& c) { return c.AddMediaProfile("", 0, 6).get().error; },
       [](const std::string& body) {
         const auto* r = Root<schema::AddMediaProfileRequest>(body);
         // The middle 0 is left out; the empty text and the value 6 are stored.
         EXPECT_EQ(StoredFieldIds(r), (Ids{0, 2}));
         EXPECT_EQ(r->value_b(), 6u);
       }},
      {"AddLayout", MessageType::ADDLAYOUT,
       [](QuietClient& c) {
         Layout layout;
         layout.name = "wall";
         // One default window, so the views list holds exactly one entry.
         layout.windows = {LayoutWindow{}};
         return c.AddLayout(layout).get().error;
       },
       [](const std::string& body) {
         const auto* layout = Root<schema::AddLayoutRequest>(body)->layout();
         ASSERT_NE(layout, nullptr);
         // The layout stores its name and its view list; field 0 is absent.
         EXPECT_EQ(StoredFieldIds(layout), (Ids{1, 2}));
         EXPECT_EQ(utility::Text(layout->name()), "wall");
         EXPECT_EQ(layout->views()->size(), 1u);
       }},
  };
  return cases;
}

TEST_F(AddRequests, BodiesCarryEachArgumentInItsField) {
  // Starts with the default server configuration; every case goes through this one client and
  // server.
  Start();
  for (const auto& c : BodyCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.send(*client_), Error());
    const auto bodies = server_->RequestBodies(static_cast<std::uint16_t>(c.type));
    // The server records bodies per request type; an empty record means the request never reached
    // it.
    ASSERT_FALSE(bodies.empty());
    c.check(bodies.back());
  }
}

TEST_F(AddRequests, RepliesNameTheNewObject) {
  FakeServerConfig config;
  // The config is kept so its configured tokens can be compared with what the client parses from
  // each reply.
  Start(config);
  const auto recording = Get(client_->AddRecording("", "", "", "", "", "", 0, 0, 0, 0, {}, {}, 0, 0, 0));
  EXPECT_EQ(recording.error, Error());
  EXPECT_EQ(recording.token, config.addedRecordingToken);
  const auto job = Get(client_->AddRecordingJob(1, "", 0, 0, {}));
  EXPECT_EQ(job.error, Error());
  EXPECT_EQ(job.token, config.addedRecordingJobToken);
  const auto track = Get(client_->AddTrack(1, 0, "", 0, 0, 0, 0, 0, 0, 0, {}));
  EXPECT_EQ(track.error, Error());
  EXPECT_EQ(track.id, config.addedTrackId);
}

// Only the new recording job may come back without a body: that is success with token 0. The other two
// fail verification, and an error reply or a body that is no table leaves every payload at 0.
TEST_F(AddRequests, RepliesWithoutAPayload) {
  struct Case {
    Reaction reaction;
    Error recording;
    Error job;
    Error track;
  };
  // Error code 5 with the server's refusal text is passed through unchanged for all three
  // requests.
  const Error refused(5, "Refused by the test server");
  const Case cases[] = {
      {Reaction::EmptyBody, Error(4, "AddRecordingResponse verification failed"), Error(),
       Error(4, "AddTrackResponse verification failed")},
      {Reaction::GarbageBody, Error(4, "AddRecordingResponse verification failed"),
       Error(4, "AddRecordingJobResponse verification failed"), Error(4, "AddTrackResponse verification failed")},
      {Reaction::ErrorFrame, refused, refused, refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reaction));
    FakeServerConfig config;
    config.addedReaction = c.reaction;
    // On the first pass nothing has been started yet, so both pointers are checked before the old
    // client and server are torn down.
    if (client_) client_->Destroy();
    if (server_) server_->Stop();
    // Each reaction gets a fresh server, since the reaction is fixed in the config given to Start.
    Start(config);
    const auto recording = Get(client_->AddRecording("", "", "", "", "", "", 0, 0, 0, 0, {}, {}, 0, 0, 0));
    EXPECT_EQ(recording.error, c.recording);
    // Whatever the reaction, a failed or empty reply leaves the token at 0.
    EXPECT_EQ(recording.token, 0u);
    const auto job = Get(client_->AddRecordingJob(1, "", 0, 0, {}));
    EXPECT_EQ(job.error, c.job);
    EXPECT_EQ(job.token, 0u);
    const auto track = Get(client_->AddTrack(1, 0, "", 0, 0, 0, 0, 0, 0, 0, {}));
    EXPECT_EQ(track.error, c.track);
    // The track reply's id also stays 0 in every case.
    EXPECT_EQ(track.id, 0);
  }
}

}  // namespace
}  // namespace tavorin::client
