// The removal, settings and subscription requests against the fake server: what their bodies hold as the
// server reads them (fields left out, empty texts and lists kept, nested tables and structs), and the
// decoded replies of the log and user-device subscriptions, including bodies the client must refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/connection/quiet_client.hpp"
#include "requests_generated.h"
#include "requests_settings_generated.h"
#include "testing/connected_client.hpp"
#include "testing/fake_server.hpp"
#include "testing/table_fields.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::Get;
using testing_support::Reaction;
using testing_support::StoredFieldIds;

// A client connected to a fake server over TLS; both stop with the fixture.
class SettingsRequests : public testing_support::ConnectedClientTest<> {
 protected:
  // The base gets the fixture's name and a count; every test then calls Start itself, so a test
  // that needs its own server config can build it before the server comes up.
  SettingsRequests() : ConnectedClientTest("SettingsRequests", 1) {}
};

// Reads the body as a finished buffer without verifying it. The reference points into the string's
// storage, so the string must outlive every accessor taken from it.
template <class Table>
const Table& Root(const std::string& body) {
  return *flatbuffers::GetRoot<Table>(body.data());
}

// An absent text reads as "<absent>" rather than as an empty string, so an expectation of "" fails
// when the field was never written at all.
std::string Text(const flatbuffers::String* text) { return text ? text->str() : "<absent>"; }

template <class T>
std::vector<T> Values(const flatbuffers::Vector<T>* list) {
  // An absent list and an empty one both come back empty here, so checks that must tell them apart
  // call size() on the accessor instead.
  return list ? std::vector<T>(list->begin(), list->end()) : std::vector<T>{};
}

// One request as the server received it: the ids its root stores and a look at the values.
struct BodyCase {
  // Shown by SCOPED_TRACE, so a failing expectation names its case.
  const char* name;
  // The request type under which the server keeps the bodies it received.
  std::uint16_t type;
  // Sends the request, waits for the reply and returns its error.
  std::function<Error(QuietClient&)> send;
  // The root field ids in the order StoredFieldIds gives them; an empty list means a root table
  // with no fields.
  std::vector<int> stored;
  // May be null when the ids alone say enough.
  std::function<void(const std::string& body)> check;
};

// Cases run in order on one client, and each reads only the newest body of its type. Cases that
// share a type, such as the three with 57, therefore each see their own body. An ASSERT failure
// returns from this function and skips the cases after it.
void RunBodyCases(QuietClient& client, const FakeServer& server, const std::vector<BodyCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // get() blocks until the reply, so the server has stored the body before it is read.
    ASSERT_EQ(c.send(client), Error());
    const auto bodies = server.RequestBodies(c.type);
    ASSERT_FALSE(bodies.empty());
    const std::string& body = bodies.back();
    // For "no location" the expected list is {}: a nullopt leaves the root table without fields.
    EXPECT_EQ(StoredFieldIds(Root<flatbuffers::Table>(body)), c.stored);
    if (c.check) c.check(body);
  }
}

// Bodies whose tables are built by hand: optional structs and sub-tables, fields never written, lists
// of pairs turned into tables.
TEST_F(SettingsRequests, IrregularBodiesHoldWhatTheServerMustSee) {
  // Starts with the default server config.
  Start();
  const std::vector<BodyCase> cases = {
      {"no location", 57, [](QuietClient& c) { return c.SetLocation(std::nullopt).get().error; }, {}, nullptr},
      {"location at zero",
       57,
       [](QuietClient& c) { return c.SetLocation(LatLong{}).get().error; },
       {0},
       [](const std::string& body) {
         // A location of zeros is still stored as field 0: the optional decides whether the struct
         // is written, not the struct's values.
         const auto* location = Root<schema::SetLocationRequest>(body).location();
         ASSERT_NE(location, nullptr);
         EXPECT_EQ(location->latitude(), 0.0);
         EXPECT_EQ(location->longitude(), 0.0);
         // The struct lies on an 8-byte boundary of the body.
         EXPECT_EQ(
             (reinterpret_cast<const std::uint8_t*>(location) - reinterpret_cast<const std::uint8_t*>(body.data())) % 8,
             0);
       }},
      {"location",
       57,
       [](QuietClient& c) {
         // Both values are exact in binary, so comparing the doubles with EXPECT_EQ is exact.
         return c.SetLocation(LatLong{59.5, -2.25}).get().error;
       },
       {0},
       [](const std::string& body) {
         EXPECT_EQ(Root<schema::SetLocationRequest>(body).location()->latitude(), 59.5);
         EXPECT_EQ(Root<schema::SetLocationRequest>(body).location()->longitude(), -2.25);
       }},
      {"media profile without its groups",
       94,
       [](QuietClient& c) {
         // Read the arguments as ids 0 to 10 in order, which the checks below bear out. "first"
         // goes to 0 and "" to 1, since empty texts are kept. 1 goes to 2, 0 at 3 is left out,
         // "third" goes to 4, 0 at 5 is left out, 2 goes to 6, 0 at 7 is left out and 0xffffffff
         // goes to 8. The two nullopts leave 9 and 10 out, which gives {0, 1, 2, 4, 6, 8}.
         return c.SetMediaProfile("first", "", 1, 0, "third", 0, 2, 0, 0xffffffffu, std::nullopt, std::nullopt)
             .get()
             .error;
       },
       {0, 1, 2, 4, 6, 8},
       [](const std::string& body) {
         const auto& r = Root<schema::SetMediaProfileRequest>(body);
         EXPECT_EQ(Text(r.text_0()), "first");
         EXPECT_EQ(Text(r.text_1()), "");
         EXPECT_EQ(Text(r.text_4()), "third");
         EXPECT_EQ(r.number_2(), 1u);
         EXPECT_EQ(r.number_6(), 2u);
         // The largest 32-bit value comes through unchanged.
         EXPECT_EQ(r.number_8(), 0xffffffffu);
       }},
      {"media profile with groups of zeros",
       94,
       [](QuietClient& c) {
         // Here both optionals are present, so 9 and 10 are stored next to the three empty texts
         // at 0, 1 and 4. Each holds a sub-table that has no fields, because all of its values are
         // zero.
         return c.SetMediaProfile("", "", 0, 0, "", 0, 0, 0, 0, MediaProfileGroup{}, 0u).get().error;
       },
       {0, 1, 4, 9, 10},
       [](const std::string& body) {
         const auto& r = Root<schema::SetMediaProfileRequest>(body);
         // The ASSERTs guard the dereferences below, since an absent sub-table reads as null.
         ASSERT_NE(r.table_a(), nullptr);
         ASSERT_NE(r.table_b(), nullptr);
         EXPECT_EQ(StoredFieldIds(*r.table_a()), std::vector<int>{});
         EXPECT_EQ(StoredFieldIds(*r.table_b()), std::vector<int>{});
       }},
      {"media profile with groups",
       94,
       [](QuietClient& c) {
         // The group {-1, 0, -128, 70000} fills table_a ids 0 to 3, and the 0 at id 1 is left out,
         // giving {0, 2, 3}. The 9 fills table_b id 0.
         return c.SetMediaProfile("", "", 0, 0, "", 0, 0, 0, 0, MediaProfileGroup{-1, 0, -128, 70000}, 9u).get().error;
       },
       {0, 1, 4, 9, 10},
       [](const std::string& body) {
         const auto& r = Root<schema::SetMediaProfileRequest>(body);
         EXPECT_EQ(StoredFieldIds(*r.table_a()), (std::vector<int>{0, 2, 3}));
         // -1 and -128 show that the byte fields keep their sign, down to the lowest signed byte.
         EXPECT_EQ(r.table_a()->byte_0(), -1);
         EXPECT_EQ(r.table_a()->byte_2(), -128);
         EXPECT_EQ(r.table_a()->number_3(), 70000u);
         EXPECT_EQ(r.table_b()->number_0(), 9u);
       }},
      {"MQTT",
       92,
       [](QuietClient& c) { return c.SetMQTT("broker", 0, "", "third").get().error; },
       {0},
       [](const std::string& body) {
         // The three texts are stored even though one is empty; only the port is a scalar here.
         const auto* mqtt = Root<schema::SetMQTTRequest>(body).mqtt();
         ASSERT_NE(mqtt, nullptr);
         // Port 0 is left out; the flag and the fourth text are never written.
         EXPECT_EQ(StoredFieldIds(*mqtt), (std::vector<int>{0, 2, 3}));
         EXPECT_EQ(Text(mqtt->text_0()), "broker");
         EXPECT_EQ(Text(mqtt->text_2()), "");
         EXPECT_EQ(Text(mqtt->text_3()), "third");
       }},
      {"MQTT with a port",
       92,
       [](QuietClient& c) { return c.SetMQTT("", 8883, "", "").get().error; },
       {0},
       [](const std::string& body) {
         const auto* mqtt = Root<schema::SetMQTTRequest>(body).mqtt();
         // With a non-zero port, id 1 joins the three texts, which are stored although all are
         // empty.
         EXPECT_EQ(StoredFieldIds(*mqtt), (std::vector<int>{0, 1, 2, 3}));
         EXPECT_EQ(mqtt->number_1(), 8883);
       }},
      {"GUI order",
       72,
       [](QuietClient& c) {
         // Four lists, two of them empty, and all four are stored. The pair {1, ~0ull} puts the
         // largest 64-bit value into the order field.
         return c.SetGUIOrder({}, {{0, 0}, {3, 4}}, {}, {{1, ~0ull}}).get().error;
       },
       {0, 1, 2, 3},
       [](const std::string& body) {
         const auto& r = Root<schema::SetGUIOrderRequest>(body);
         // These read size() without a null check, which is sound only because the root ids above
         // show that every list is stored.
         EXPECT_EQ(r.list_0()->size(), 0u);
         EXPECT_EQ(r.list_2()->size(), 0u);
         ASSERT_EQ(r.list_1()->size(), 2u);
         // A pair of zeros still takes its place, as a table without fields.
         EXPECT_EQ(StoredFieldIds(*r.list_1()->Get(0)), std::vector<int>{});
         EXPECT_EQ(r.list_1()->Get(1)->token(), 3u);
         EXPECT_EQ(r.list_1()->Get(1)->order(), 4);
         ASSERT_EQ(r.list_3()->size(), 1u);
         // order() comes back as a signed type; casting it back to 64 bits unsigned shows that
         // every bit survived.
         EXPECT_EQ(static_cast<std::uint64_t>(r.list_3()->Get(0)->order()), ~0ull);
       }},
  };
  // Runs every case above on the fixture's client and server.
  RunBodyCases(*client_, *server_, cases);
}

// A sample of the bodies built from the field lists: defaults left out, empty texts and lists stored,
// order kept, records turned into their tables.
TEST_F(SettingsRequests, FieldListBodiesFollowTheDefaultRule) {
  // Starts with the default server config.
  Start();
  IO device;
  // The first port is all defaults; the second has 5 and 2 at ids 0 and 1, false at id 2 left out,
  // and true at id 3.
  device.ports1 = {IOPort{}, IOPort{5, 2, false, true}};
  const std::vector<BodyCase> cases = {
      {"removal of token 0", 53, [](QuietClient& c) { return c.RemoveMap(0).get().error; }, {}, nullptr},
      {"job source, three tokens",
       54,
       [](QuietClient& c) { return c.RemoveRecordingJobSource(1, 2, 3).get().error; },
       {0, 1, 2},
       [](const std::string& body) {
         const auto& r = Root<schema::RemoveRecordingJobSourceRequest>(body);
         // Three non-zero tokens fill ids 0, 1 and 2 in argument order.
         EXPECT_EQ(r.recording_token(), 1u);
         EXPECT_EQ(r.recording_job_token(), 2u);
         EXPECT_EQ(r.token(), 3u);
       }},
      {"track 0", 35, [](QuietClient& c) { return c.RemoveTrack(5, 0).get().error; }, {0}, nullptr},
      {"no tracks",
       67,
       [](QuietClient& c) { return c.RemoveTracks(5, {}).get().error; },
       {0, 1},
       [](const std::string& body) { EXPECT_EQ(Root<schema::RemoveTracksRequest>(body).track_ids()->size(), 0u); }},
      {"empty media profile name",
       95,
       [](QuietClient& c) { return c.RemoveMediaProfile("").get().error; },
       {0},
       [](const std::string& body) { EXPECT_EQ(Text(Root<schema::RemoveMediaProfileRequest>(body).name()), ""); }},
      {"API off", 107, [](QuietClient& c) { return c.SetAPI("", false).get().error; }, {0}, nullptr},
      {"API on",
       107,
       [](QuietClient& c) { return c.SetAPI("key", true).get().error; },
       {0, 1},
       [](const std::string& body) { EXPECT_TRUE(Root<schema::SetAPIRequest>(body).flag()); }},
      {"display pane, sixth value only",
       101,
       [](QuietClient& c) { return c.SetDisplayPane(0, 0, 0, 0, 0, 9).get().error; },
       {5},
       nullptr},
      {"display",
       100,
       [](QuietClient& c) { return c.SetDisplay(0, "a", "", "c", "d").get().error; },
       {1, 2, 3, 4},
       [](const std::string& body) { EXPECT_EQ(Text(Root<schema::SetDisplayRequest>(body).text_4()), "d"); }},
      {"ports keep order and repeats",
       120,
       [](QuietClient& c) {
         // 443 appears twice; the list is not sorted or deduplicated.
         return c.SetHTTPPorts({443, 80, 443}).get().error;
       },
       {0},
       [](const std::string& body) {
         EXPECT_EQ(Values(Root<schema::SetHTTPPortsRequest>(body).ports()), (std::vector<std::uint16_t>{443, 80, 443}));
       }},
      {"backup bytes",
       138,
       [](QuietClient& c) {
         // The zero bytes at both ends are kept, because the payload is a byte list and not a
         // text.
         return c.SetBackup({0, 0xff, 0}).get().error;
       },
       {0},
       [](const std::string& body) {
         EXPECT_EQ(Values(Root<schema::SetBackupRequest>(body).payload()), (std::vector<std::uint8_t>{0, 0xff, 0}));
       }},
      {"IO device",
       122,
       [device](QuietClient& c) { return c.SetIO({device}).get().error; },
       {0},
       [](const std::string& body) {
         const auto* entries = Root<schema::SetIORequest>(body).entries();
         ASSERT_EQ(entries->size(), 1u);
         const auto* item = entries->Get(0);
         // The name, two empty lists and the inputs are all stored, so ids 0 to 3 are all present.
         EXPECT_EQ(StoredFieldIds(*item), (std::vector<int>{0, 1, 2, 3}));
         EXPECT_EQ(Text(item->name()), "");
         EXPECT_EQ(item->list_1()->size(), 0u);
         EXPECT_EQ(item->outputs()->size(), 0u);
         ASSERT_EQ(item->inputs()->size(), 2u);
         // The default port becomes a table with no fields; the second keeps ids {0, 1, 3}, as set
         // above.
         EXPECT_EQ(StoredFieldIds(*item->inputs()->Get(0)), std::vector<int>{});
         EXPECT_EQ(StoredFieldIds(*item->inputs()->Get(1)), (std::vector<int>{0, 1, 3}));
       }},
      {"LDAP at defaults",
       109,
       [](QuietClient& c) { return c.SetLDAP(Ldap{}).get().error; },
       {0},
       [](const std::string& body) {
         const auto* ldap = Root<schema::SetLDAPRequest>(body).ldap();
         ASSERT_NE(ldap, nullptr);
         // A default-constructed Ldap still stores six fields, the ones the default rule keeps
         // even when they are empty.
         EXPECT_EQ(StoredFieldIds(*ldap), (std::vector<int>{1, 4, 5, 6, 7, 8}));
       }},
      {"no base URIs",
       77,
       [](QuietClient& c) { return c.SetOpenStreetMapBaseURIs({}).get().error; },
       {0},
       [](const std::string& body) {
         // The list is present with size 0, not absent.
         EXPECT_EQ(Root<schema::SetOpenStreetMapBaseURIsRequest>(body).base_uris()->size(), 0u);
       }},
      {"base URIs",
       77,
       [](QuietClient& c) {
         return c.SetOpenStreetMapBaseURIs({"c", "", "a"}).get().error;
       },
       {0},
       [](const std::string& body) {
         const auto* uris = Root<schema::SetOpenStreetMapBaseURIsRequest>(body).base_uris();
         ASSERT_EQ(uris->size(), 3u);
         // Joining with "|" makes the empty middle entry visible: "c||a" shows the order kept and
         // the empty text stored.
         EXPECT_EQ(uris->Get(0)->str() + "|" + uris->Get(1)->str() + "|" + uris->Get(2)->str(), "c||a");
       }},
      {"UPnP off", 121, [](QuietClient& c) { return c.SetUPnPEnabled(false).get().error; }, {}, nullptr},
      {"UPnP on", 121, [](QuietClient& c) { return c.SetUPnPEnabled(true).get().error; }, {0}, nullptr},
      {"override at output 0, off",
       125,
       [](QuietClient& c) { return c.ShellyDeviceOutputOverride(9, 0, false).get().error; },
       {0},
       nullptr},
      {"override",
       125,
       [](QuietClient& c) { return c.ShellyDeviceOutputOverride(9, -3, true).get().error; },
       {0, 1, 2},
       [](const std::string& body) { EXPECT_EQ(Root<schema::ShellyDeviceOutputOverrideRequest>(body).output(), -3); }},
      {"retention time",
       76,
       [](QuietClient& c) { return c.SetLocationRetentionTime(~0ull).get().error; },
       {0},
       [](const std::string& body) {
         // The largest 64-bit value reaches the body unchanged.
         EXPECT_EQ(Root<schema::SetLocationRetentionTimeRequest>(body).retention_time(), ~0ull);
       }},
  };
  RunBodyCases(*client_, *server_, cases);

  // A subscription and its unsubscription carry the same bytes under their two types.
  ASSERT_EQ(Get(client_->SubscribeRecordingLog(1ull << 40)).error, Error());
  ASSERT_EQ(Get(client_->UnsubscribeRecordingLog(1ull << 40)).error, Error());
  // All bodies of each type are compared; that works because this test sends exactly one request
  // of each of the two types.
  EXPECT_EQ(server_->RequestBodies(42), server_->RequestBodies(49));
}

// Compares whole lists, so a difference in length, order or any value fails.
void ExpectLog(const std::vector<LogMessage>& got, const std::vector<LogMessage>& sent) { EXPECT_EQ(got, sent); }

// The six replies decode into the lists the server built, in its order and with every value.
TEST_F(SettingsRequests, SubscriptionRepliesCarryTheirLists) {
  Start();
  // A default-built config holds the same lists that the server started by Start() replies with.
  const FakeServerConfig sent;
  const auto plugin = Get(client_->SubscribePluginLog(3));
  ASSERT_EQ(plugin.error, Error());
  ExpectLog(plugin.messages, sent.pluginLog);
  const auto recording = Get(client_->SubscribeRecordingLog(3));
  ASSERT_EQ(recording.error, Error());
  ExpectLog(recording.messages, sent.recordingLog);

  const auto jobs = Get(client_->SubscribeRecordingJobLog(3));
  ASSERT_EQ(jobs.error, Error());
  // Sizes are asserted first, so the index loop never reads past the end of the sent list.
  ASSERT_EQ(jobs.recordingJobLogs.size(), sent.recordingJobLogs.size());
  for (std::size_t i = 0; i < jobs.recordingJobLogs.size(); ++i) {
    EXPECT_EQ(jobs.recordingJobLogs[i].token, sent.recordingJobLogs[i].token);
    ExpectLog(jobs.recordingJobLogs[i].messages, sent.recordingJobLogs[i].messages);
  }

  const auto sources = Get(client_->SubscribeRecordingJobSourceTrackLog(3));
  ASSERT_EQ(sources.error, Error());
  // Exactly one entry is expected, and the sent list is indexed at 0 to match it.
  ASSERT_EQ(sources.recordingJobSourceTrackLogs.size(), 1u);
  const auto& key = sources.recordingJobSourceTrackLogs[0].key;
  const auto& sent_key = sent.recordingJobSourceTrackLogs[0].key;
  EXPECT_EQ(key.recordingJobToken, sent_key.recordingJobToken);
  EXPECT_EQ(key.recordingJobSourceToken, sent_key.recordingJobSourceToken);
  EXPECT_EQ(key.recordingJobSourceTrackToken, sent_key.recordingJobSourceTrackToken);
  ExpectLog(sources.recordingJobSourceTrackLogs[0].messages, sent.recordingJobSourceTrackLogs[0].messages);

  const auto tracks = Get(client_->SubscribeRecordingTrackLog(3));
  ASSERT_EQ(tracks.error, Error());
  ASSERT_EQ(tracks.recordingTrackLogs.size(), sent.recordingTrackLogs.size());
  for (std::size_t i = 0; i < tracks.recordingTrackLogs.size(); ++i) {
    EXPECT_EQ(tracks.recordingTrackLogs[i].trackid, sent.recordingTrackLogs[i].trackid);
    ExpectLog(tracks.recordingTrackLogs[i].messages, sent.recordingTrackLogs[i].messages);
  }

  const auto devices = Get(client_->SubscribeUserDevices(3));
  ASSERT_EQ(devices.error, Error());
  ASSERT_EQ(devices.userDevices.size(), sent.userDevices.size());
  for (std::size_t i = 0; i < devices.userDevices.size(); ++i) {
    const auto& got = devices.userDevices[i];
    const auto& expected = sent.userDevices[i];
    // std::tie compares the four members in one expectation and prints both sides on failure.
    EXPECT_EQ(std::tie(got.token, got.text1, got.text2, got.value),
              std::tie(expected.token, expected.text1, expected.text2, expected.value));
  }
}

// A body that is no table fails each reply with its table's text; a table without its list fails the
// four recording logs and gives the plug-in log and the devices an empty list. Neither leaves a partial list.
TEST_F(SettingsRequests, SubscriptionRepliesRefuseBadBodies) {
  struct Reply {
    // The reply's table name, which both error texts below start with.
    const char* table;
    // Whether a table without its list is refused or decoded to an empty list.
    bool list_required;
    // Sends the request and returns its error together with the size of the decoded list.
    std::function<std::pair<Error, std::size_t>(QuietClient&)> send;
  };
  const Reply replies[] = {
      {"SubscribePluginLogResponse", false,
       [](QuietClient& c) {
         auto r = c.SubscribePluginLog(1).get();
         return std::pair{r.error, r.messages.size()};
       }},
      {"SubscribeRecordingLogResponse", true,
       [](QuietClient& c) {
         auto r = c.SubscribeRecordingLog(1).get();
         return std::pair{r.error, r.messages.size()};
       }},
      {"SubscribeRecordingJobLogResponse", true,
       [](QuietClient& c) {
         auto r = c.SubscribeRecordingJobLog(1).get();
         return std::pair{r.error, r.recordingJobLogs.size()};
       }},
      {"SubscribeRecordingJobSourceTrackLogResponse", true,
       [](QuietClient& c) {
         auto r = c.SubscribeRecordingJobSourceTrackLog(1).get();
         return std::pair{r.error, r.recordingJobSourceTrackLogs.size()};
       }},
      {"SubscribeRecordingTrackLogResponse", true,
       [](QuietClient& c) {
         auto r = c.SubscribeRecordingTrackLog(1).get();
         return std::pair{r.error, r.recordingTrackLogs.size()};
       }},
      {"SubscribeUserDevicesResponse", false,
       [](QuietClient& c) {
         auto r = c.SubscribeUserDevices(1).get();
         return std::pair{r.error, r.userDevices.size()};
       }},
  };
  // Each reaction gets a server started with it, and all six replies are tried against it.
  for (auto reaction : {Reaction::GarbageBody, Reaction::EmptyBody, Reaction::EmptyTable}) {
    FakeServerConfig config;
    config.subscriptionReaction = reaction;
    Start(config);
    for (const auto& reply : replies) {
      SCOPED_TRACE(reply.table);
      const auto [error, size] = reply.send(*client_);
      // Every case leaves the list empty, whether the reply failed or succeeded.
      EXPECT_EQ(size, 0u);
      if (reaction != Reaction::EmptyTable) {
        // Garbage and an empty body both fail verification with code 4, for example Error(4,
        // "SubscribeUserDevicesResponse verification failed").
        EXPECT_EQ(error, Error(4, std::string(reply.table) + " verification failed"));
      } else if (reply.list_required) {
        // For example, an empty table in reply to a recording-log subscription gives Error(9,
        // "SubscribeRecordingLogResponse missing message").
        EXPECT_EQ(error, Error(9, std::string(reply.table) + " missing message"));
      } else {
        // For the plug-in log and the devices, an empty table succeeds with no entries.
        EXPECT_EQ(error, Error());
      }
    }
  }
}

}  // namespace
}  // namespace tavorin::client
