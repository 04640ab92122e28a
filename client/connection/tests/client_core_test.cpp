// The client core against the fake server on loopback: connect, TLS and upgrade, framing, dispatch,
// tear-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/errc.hpp>

#include "client/connection/authentication_key.hpp"
#include "client/connection/client.hpp"
#include "client/connection/quiet_client.hpp"
#include "client/connection/tests/client_core_fixture.hpp"
#include "common_generated.h"
#include "notices_generated.h"
#include "receiver_generated.h"
#include "responses_generated.h"
#include "state_generated.h"
#include "testing/capture_stdout.hpp"
#include "testing/fake_server.hpp"
#include "testing/raw_peer.hpp"
#include "testing/sample_values.hpp"
#include "testing/silent_peer.hpp"
#include "users_generated.h"

#include <zlib.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::Get;
using testing_support::Reaction;
using testing_support::UpgradeMode;
namespace errc = boost::system::errc;
using core_tests::ClientCore;
using core_tests::IsEmptyHandle;
using core_tests::TestClient;

// The certificate and key files of these tests come from this one shared set; the tests that must
// fail a certificate check take its wrong-name or other-authority files from it.
const testing_support::TestPki& Pki() { return testing_support::SharedTestPki(); }

// One connection from end to end: the upgrade request the server saw, the nonce and authentication
// exchange, three list replies compared whole with the server's configuration, and one add-file
// request checked on the server's side.
TEST_F(ClientCore, ConnectsUpgradesAndRunsRequests) {
  FakeServerConfig config;
  config.files = testing_support::SampleFiles();
  config.recordings = testing_support::SampleRecordings(3);
  config.receivers = testing_support::SampleReceivers();
  StartServer(config);
  // Connect yields an error code, so a false value means that the TLS handshake and the upgrade
  // exchange both completed.
  ASSERT_FALSE(Connect());
  const auto upgrade = server_->UpgradeRequests();
  ASSERT_EQ(upgrade.size(), 1u);
  // The Host header carries the address as given and the server's actual port as decimal text,
  // since the fake server's port is only known once it has started.
  EXPECT_EQ(upgrade[0], "GET /tavorin HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->Port()) +
                            "\r\nUpgrade: tavorin\r\n\r\n");
  // No server name for an address literal.
  EXPECT_EQ(server_->ServerNames(), std::vector<std::string>{""});

  // The nonce the client reads must be the default one of a fresh FakeServerConfig, which is what
  // the server was started with.
  const auto nonce = Get(client_->GetAuthenticationNonce());
  EXPECT_EQ(nonce.error.code, 0);
  EXPECT_EQ(nonce.nonce, FakeServerConfig().nonce);
  const std::string client_nonce(32, 'c');
  // The key is derived from user name, password, server nonce and a 32-character client nonce, the
  // way the fake server checks it; sending "wrong" as the key must come back as code 3 with its
  // own text.
  const auto key = GenerateAuthenticationKey("admin", "kumquats", nonce.nonce, client_nonce);
  EXPECT_EQ(Get(client_->Authenticate("admin", client_nonce, key, "kumquats", 0)).error.code, 0);
  EXPECT_EQ(Get(client_->Authenticate("admin", client_nonce, "wrong", "kumquats", 0)).error,
            Error(3, "Invalid credentials"));

  // The reply's file list must equal the configured sample files, so every field of every file
  // survives the round trip.
  const auto files = Get(client_->GetFiles());
  EXPECT_EQ(files.error.code, 0);
  EXPECT_EQ(files.files, testing_support::SampleFiles());
  const auto receivers = Get(client_->GetReceivers());
  EXPECT_EQ(receivers.receivers, testing_support::SampleReceivers());
  const auto recordings = Get(client_->GetRecordings());
  ASSERT_EQ(recordings.recordings.size(), 3u);
  EXPECT_EQ(recordings.recordings[1].name, "Camera 2");
  // The first track of the first recording carries three file tokens, including one that is not
  // among the sample files.
  EXPECT_EQ(recordings.recordings[0].tracks[0].files, (UnorderedList<std::uint64_t>{101, 103, 999}));

  // Read together with PlainRepliesSucceedWhateverTheBody: the first argument reaches the server
  // as the mount point, the path as path, the first flag as fillDisk and the last flag as
  // numChunksStored.
  EXPECT_EQ(Get(client_->AddFile("/mnt", "/mnt/f", true, 0, 1048576, false)).error.code, 0);
  const auto added = server_->AddFileRequests();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].path, "/mnt/f");
  EXPECT_TRUE(added[0].fillDisk);
  EXPECT_FALSE(added[0].numChunksStored);
  // After this many requests the client's count of bytes sent must have moved off zero.
  EXPECT_GT(client_->GetBytesSent(), 0u);
}

// Once the authentication request is written, nothing the client keeps for building and sending requests
// holds its secrets: not the reused builder, not the send buffers, also not past the bytes they use. The
// nonce request after it proves that the authentication request's write has completed.
TEST_F(ClientCore, AuthenticationLeavesNoSecretInTheRequestMemory) {
  // Long credentials make a match found in the request memory unlikely to be a chance one.
  FakeServerConfig config;
  config.username = "operator-with-a-long-name";
  config.password = "correct horse battery staple";
  StartServer(config);
  ASSERT_FALSE(Connect());
  const std::string client_nonce = "client-nonce-of-thirty-two-chars";
  const auto key = GenerateAuthenticationKey(config.username, config.password, config.nonce, client_nonce);
  EXPECT_EQ(Get(client_->Authenticate(config.username, client_nonce, key, config.password, 0)).error.code, 0);
  EXPECT_EQ(Get(client_->GetAuthenticationNonce()).error.code, 0);
  // Each of the four values is searched on its own, because any one of them could stay behind
  // where the others were overwritten.
  EXPECT_FALSE(client_->RequestMemoryHolds(config.password));
  EXPECT_FALSE(client_->RequestMemoryHolds(key));
  EXPECT_FALSE(client_->RequestMemoryHolds(config.username));
  EXPECT_FALSE(client_->RequestMemoryHolds(client_nonce));
}

// The whole state travels in both state replies; only SUBSCRIBE announces it, before its requester sees it.
TEST_F(ClientCore, ServerStateRepliesRoundTrip) {
  // Every field is set off its default (byteValue2 is otherwise 2, the MQTT port otherwise 1883),
  // so a field that the conversion drops shows up as a default.
  FakeServerConfig config;
  config.state.text1 = "server name";
  config.state.version = VersionTriple(4, 5, 6);
  config.state.groups = {Group{}};
  config.state.groups[0].token = 7;
  config.state.groups[0].name = "operators";
  config.state.onvifUsers = {OnvifUser{9, "onvif", 2}};
  config.state.byteValue2 = 0;
  config.state.mqtt.port = 8883;
  StartServer(config);
  ASSERT_FALSE(Connect());

  // The callback stores how many states had been announced when it ran; a value of 1 proves that
  // Subscribed ran before the requester's own callback.
  auto done = std::make_shared<std::promise<int>>();
  client_->Subscribe(VersionTriple(1, 2, 0x80000003u),
                     [done, c = client_.get()](std::chrono::nanoseconds, const SUBSCRIBERESPONSE& r) {
                       EXPECT_EQ(r.error, Error());
                       done->set_value(c->subscribed_count.load());
                     });
  EXPECT_EQ(done->get_future().get(), 1);
  // A second subscription, through a future and with the default version triple, announces the
  // state again.
  const auto subscribed = Get(client_->Subscribe(VersionTriple()));
  ASSERT_EQ(subscribed.error, Error());
  EXPECT_EQ(subscribed.text1, "server name");
  EXPECT_EQ(subscribed.version, VersionTriple(4, 5, 6));
  EXPECT_EQ(subscribed.groups, config.state.groups);
  EXPECT_EQ(subscribed.onvifUsers, config.state.onvifUsers);
  EXPECT_EQ(subscribed.byteValue2, 0);
  EXPECT_EQ(subscribed.mqtt.port, 8883);
  // The server must have seen both triples in the order sent, the one with the high bit set
  // unchanged.
  EXPECT_EQ(server_->SubscribeRequests(), (std::vector<VersionTriple>{{1, 2, 0x80000003u}, {}}));

  // GetState carries the same state but does not announce it, so the count stays at the two
  // subscriptions.
  const auto state = Get(client_->GetState());
  ASSERT_EQ(state.error, Error());
  EXPECT_EQ(state.text1, "server name");
  EXPECT_EQ(state.groups, config.state.groups);
  EXPECT_EQ(client_->subscribed_count, 2);
  ASSERT_EQ(client_->subscribed.size(), 2u);
  EXPECT_EQ(client_->subscribed[1].text1, "server name");
}

// A hand-made state reply: every required field unless left out, one group, one log message.
template <class Table>
std::string StateBody(const std::vector<flatbuffers::voffset_t>& omit, bool group_without_name = false) {
  // All strings, vectors and the group are made before the table builder starts, because a
  // FlatBufferBuilder cannot build one object while another is open.
  flatbuffers::FlatBufferBuilder fbb;
  const auto text = fbb.CreateString("t");
  const auto texts = fbb.CreateVectorOfStrings(std::vector<std::string>{});
  const auto name = fbb.CreateString("g");
  const auto tokens = fbb.CreateVector(std::vector<std::uint64_t>{3});
  // A group needs its name; leaving it out makes the client's group converter reject the whole
  // reply.
  schema::GroupBuilder group_builder(fbb);
  group_builder.add_token(1);
  if (!group_without_name) group_builder.add_name(name);
  group_builder.add_list_5(tokens);
  const auto group = group_builder.Finish();
  const auto groups = fbb.CreateVector(std::vector{group});
  // The first log message has no text and the second has "kept"; a successful reply must hold only
  // the second.
  const auto logs = fbb.CreateVector(
      std::vector{schema::CreateLogMessage(fbb, 5, 1), schema::CreateLogMessage(fbb, 0, 0, fbb.CreateString("kept"))});
  // One empty vector serves the five list fields of different element types, added by raw field id
  // as an untyped offset.
  const auto empty = fbb.CreateVector(std::vector<flatbuffers::Offset<schema::File>>{}).o;
  typename Table::Builder b(fbb);
  const schema::Version version(1, 2, 3);
  // A field is written unless its vtable offset is in `omit`, so each case removes exactly the
  // fields it names.
  const auto keep = [&](flatbuffers::voffset_t id) { return std::find(omit.begin(), omit.end(), id) == omit.end(); };
  // The four text fields are added through the builder by id, one loop for all, with the same
  // string "t".
  for (auto id : {Table::VT_TEXT_0, Table::VT_TEXT_1, Table::VT_TEXT_2, Table::VT_TEXT_4}) {
    if (keep(id)) fbb.AddOffset(id, text);
  }
  if (keep(Table::VT_VERSION)) b.add_version(&version);
  if (keep(Table::VT_TEXT_LIST_8)) b.add_text_list_8(texts);
  if (keep(Table::VT_TEXT_LIST_9)) b.add_text_list_9(texts);
  for (auto id : {Table::VT_ONVIF_USERS, Table::VT_USERS, Table::VT_FILES, Table::VT_RECEIVERS, Table::VT_RECORDINGS}) {
    if (keep(id)) fbb.AddOffset(id, flatbuffers::Offset<void>(empty));
  }
  if (keep(Table::VT_GROUPS)) b.add_groups(groups);
  if (keep(Table::VT_SERVER_LOG_MESSAGES)) b.add_server_log_messages(logs);
  // The finished buffer is copied out as bytes, which the fake server then sends as the reply
  // body.
  fbb.Finish(b.Finish());
  return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

// Failed state replies carry only their Error, the first failure in the client's order, and are never
// announced; a reply without settings tables has the standard ports and the byte that defaults to 2.
TEST_F(ClientCore, ServerStateRepliesReportTheirFirstFailure) {
  using S = schema::SubscribeResponse;
  using G = schema::GetStateResponse;
  struct Case {
    std::string subscribe_body;
    std::string get_state_body;
    Error expected;  // the GETSTATE text has "GetStateResponse" in place of "SubscribeResponse"
  };
  // The cases go through the client's order of checks: table, parameters, version, groups,
  // recordings, log messages; the groups case omits the log messages too, and Groups is still what
  // it names.
  const Case cases[] = {
      {"not a table", "not a table", Error(4, "SubscribeResponse verification failed")},
      {StateBody<S>({S::VT_TEXT_4}), StateBody<G>({G::VT_TEXT_4}), Error(9, "SubscribeResponse missing Parameters")},
      {StateBody<S>({S::VT_VERSION}), StateBody<G>({G::VT_VERSION}), Error(9, "SubscribeResponse missing Parameters")},
      {StateBody<S>({S::VT_GROUPS, S::VT_SERVER_LOG_MESSAGES}), StateBody<G>({G::VT_GROUPS, G::VT_SERVER_LOG_MESSAGES}),
       Error(9, "SubscribeResponse missing Groups")},
      {StateBody<S>({S::VT_RECORDINGS}), StateBody<G>({G::VT_RECORDINGS}),
       Error(9, "SubscribeResponse missing Recordings")},
      {StateBody<S>({S::VT_SERVER_LOG_MESSAGES}), StateBody<G>({G::VT_SERVER_LOG_MESSAGES}),
       Error(9, "SubscribeResponse missing server log messages")},
      // A converter's rejection wins over a later absent field, and keeps its own text.
      {StateBody<S>({S::VT_SERVER_LOG_MESSAGES}, true), StateBody<G>({G::VT_SERVER_LOG_MESSAGES}, true),
       Error(4, "GetGroupsResponse invalid group")},
  };
  // Each case starts a server for the SUBSCRIBE body, then a new one for the GETSTATE body, so the
  // two replies are checked on separate connections.
  for (const auto& c : cases) {
    FakeServerConfig config;
    config.stateBody = c.subscribe_body;
    StartServer(config);
    ASSERT_FALSE(Connect());
    const auto subscribed = Get(client_->Subscribe(VersionTriple()));
    EXPECT_EQ(subscribed.error, c.expected);
    EXPECT_TRUE(subscribed.groups.empty());
    // A failed reply carries only its Error, so byteValue2 keeps its default of 2 and the groups
    // stay empty.
    EXPECT_EQ(subscribed.byteValue2, 2);
    // A failed subscription is never announced: the count of Subscribed calls stays 0.
    EXPECT_EQ(client_->subscribed_count, 0) << c.expected.text;
    // The client is torn down and the server stopped before the next server starts, so no state
    // crosses from one case to the next.
    client_->Destroy();
    server_->Stop();

    config.stateBody = c.get_state_body;
    StartServer(config);
    ASSERT_FALSE(Connect());
    Error expected = c.expected;
    // The converter's text "GetGroupsResponse invalid group" holds no "SubscribeResponse", so find
    // fails and the expected text stays as it is for GETSTATE.
    if (const auto at = expected.text.find("SubscribeResponse"); at != std::string::npos) {
      expected.text.replace(at, std::string("SubscribeResponse").size(), "GetStateResponse");
    }
    const auto state = Get(client_->GetState());
    EXPECT_EQ(state.error, expected);
    EXPECT_TRUE(state.groups.empty());
    client_->Destroy();
    server_->Stop();
  }

  // A body with nothing omitted but without settings tables: the ports come back as 1883 and 389
  // and byteValue2 as 2.
  FakeServerConfig config;
  config.stateBody = StateBody<S>({});
  StartServer(config);
  ASSERT_FALSE(Connect());
  const auto subscribed = Get(client_->Subscribe(VersionTriple()));
  ASSERT_EQ(subscribed.error, Error());
  EXPECT_EQ(subscribed.mqtt.port, 1883);
  EXPECT_EQ(subscribed.ldap.port, 389);
  EXPECT_EQ(subscribed.byteValue2, 2);
  EXPECT_TRUE(subscribed.text5.empty());
  ASSERT_EQ(subscribed.serverLogMessages.size(), 1u);  // the message without text is left out
  EXPECT_EQ(subscribed.serverLogMessages[0].message, "kept");
  ASSERT_EQ(subscribed.groups.size(), 1u);
  // Only this successful subscription is announced; the failed ones of the loop above left the
  // count at 0 on their clients.
  EXPECT_EQ(client_->subscribed_count, 1);
}

// Scalar and byte-vector payloads arrive whole: a 64-bit value beyond 32 bits, a zero byte and 0xff.
TEST_F(ClientCore, ScalarAndByteRepliesCarryTheirValues) {
  // An empty configuration: the server sends its default values, which a default FakeServerConfig
  // below holds too.
  StartServer({});
  ASSERT_FALSE(Connect());
  const FakeServerConfig sent;
  EXPECT_EQ(Get(client_->GetTime()).time, sent.time);
  EXPECT_EQ(Get(client_->GetBackup()).backup, sent.backup);
  // The callback path must deliver the same 64-bit time as the future path.
  auto done = std::make_shared<std::promise<std::uint64_t>>();
  client_->GetTime([done](std::chrono::nanoseconds, const GETTIMERESPONSE& r) { done->set_value(r.time); });
  EXPECT_EQ(done->get_future().get(), sent.time);
}

// The device identifier's body that is no valid table is read as an error body: the error handler's
// own text, not the reply table's.
TEST_F(ClientCore, DeviceIdentifierBadBodyGoesToTheErrorHandler) {
  // Reply sends a valid table; GarbageBody and EmptyBody send bodies that are not one, and both
  // must fail the same way.
  for (auto reaction : {Reaction::Reply, Reaction::GarbageBody, Reaction::EmptyBody}) {
    FakeServerConfig config;
    config.deviceIdentifierReaction = reaction;
    StartServer(config);
    ASSERT_FALSE(Connect());
    const auto reply = Get(client_->GetDeviceIdentifier());
    if (reaction == Reaction::Reply) {
      EXPECT_EQ(reply.error, Error());
      EXPECT_EQ(reply.deviceIdentifier, config.deviceIdentifier);
    } else {
      // Both bad bodies give code 4; the streamed reaction number tells which case failed.
      EXPECT_EQ(reply.error.code, 4) << static_cast<int>(reaction);
      EXPECT_EQ(reply.error.text, VerificationFailureText<GETDEVICEIDENTIFIERRESPONSE>());
    }
    client_->Destroy();
    server_->Stop();
  }
}

// Replies read through the record maps: a list, a record with a required inner list, nested records.
TEST_F(ClientCore, RecordRepliesCarryTheirValues) {
  // Default configuration: the expected values are those of a default FakeServerConfig.
  StartServer({});
  ASSERT_FALSE(Connect());
  const FakeServerConfig sent;
  const auto ports = Get(client_->EnumSerialPorts());
  ASSERT_EQ(ports.error, Error());
  ASSERT_EQ(ports.serialPorts.size(), 2u);
  EXPECT_EQ(ports.serialPorts[0].text1, "/dev/ttyS0");
  EXPECT_EQ(ports.serialPorts[0].text2, "Serial 0");
  EXPECT_EQ(ports.serialPorts[1].text1, "/dev/ttyUSB1");
  const auto files = Get(client_->SubscribeFilesStatistics()).filesStatistics;
  EXPECT_EQ(files.time, sent.filesStatistics.time);
  ASSERT_EQ(files.files.size(), 2u);
  // The top bit of a 32-bit field survives the conversion.
  EXPECT_EQ(files.files[0].value1, 1u << 31);
  EXPECT_EQ(files.files[1].token, 9u);
  const auto stats = Get(client_->SubscribeHardwareStats()).hardwareStats;
  EXPECT_EQ(stats.value1, 3u);
  EXPECT_EQ(stats.floatValue, 0.75);
  EXPECT_EQ(stats.value3, 12u);
  ASSERT_EQ(stats.devices.size(), 1u);
  EXPECT_EQ(stats.devices[0].text1, "gpu0");
  EXPECT_EQ(stats.devices[0].value3, 99.25);
  ASSERT_EQ(stats.devices[0].samples.size(), 1u);
  // A 64-bit sample beyond 32 bits arrives whole.
  EXPECT_EQ(stats.devices[0].samples[0].value, 5000000000ull);
  ASSERT_EQ(stats.entries.size(), 1u);
  EXPECT_EQ(stats.entries[0].text2, "Ethernet");
  EXPECT_EQ(stats.entries[0].number3, 5);
}

// Frames that arrive in the same read as the upgrade reply must not wait for another read to be
// dispatched.
TEST_F(ClientCore, FramesThatCameWithTheUpgradeReplyAreDispatchedAtOnce) {
  FakeServerConfig config;
  config.pushAfterUpgrade = true;  // and nothing more until asked
  StartServer(config);
  ASSERT_FALSE(Connect());
  // Polls up to 1000 times 5 ms, about 5 s, for the first notification.
  for (int i = 0; i < 1000 && client_->notifications == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(client_->notifications, 1);
  // The nonce reply proves the connection still serves requests after the pushed frame, and the
  // list afterwards shows that the push was notified once.
  EXPECT_EQ(Get(client_->GetAuthenticationNonce()).error.code, 0);
  EXPECT_EQ(client_->notified, std::vector<std::string>{"ServerLogMessage"});
}

// Each removal message raises its own notification; a body that is no table raises nothing.
TEST_F(ClientCore, RemovalMessagesRaiseTheirNotifications) {
  // Every removal table holds only its token, in field 0.
  auto removal = [](auto create) {
    // Each removal table is built with token 42 and copied out as a body.
    flatbuffers::FlatBufferBuilder b;
    b.Finish(create(b, 42));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
  };
  FakeServerConfig config;
  // Type 8020 appears twice: the first body is not a table and raises nothing, the second gives
  // ReceiverRemoved, so six pushes raise five names.
  config.pushes = {{8003, removal(schema::CreateFileRemoved)},      {8009, removal(schema::CreateGroupRemoved)},
                   {8018, removal(schema::CreateOnvifUserRemoved)}, {8020, std::string("\xff\xff\xff\x7f bad", 8)},
                   {8020, removal(schema::CreateReceiverRemoved)},  {8047, removal(schema::CreateUserRemoved)}};
  StartServer(config);
  ASSERT_FALSE(Connect());
  EXPECT_EQ(Get(client_->GetAuthenticationNonce()).error.code, 0);  // the pushes came before its reply
  EXPECT_EQ(client_->notified, (std::vector<std::string>{"FileRemoved", "GroupRemoved", "ONVIFUserRemoved",
                                                         "ReceiverRemoved", "UserRemoved"}));
}

// An IPv6 literal needs brackets in the Host header, since the port follows a colon.
TEST_F(ClientCore, TheUpgradeRequestBracketsAnIpv6Literal) {
  FakeServerConfig config;
  config.address = "::1";
  StartServer(config);
  // Connecting by the literal too: no host name is involved.
  ASSERT_FALSE(Connect("::1"));
  const auto upgrade = server_->UpgradeRequests();
  ASSERT_EQ(upgrade.size(), 1u);
  EXPECT_EQ(upgrade[0],
            "GET /tavorin HTTP/1.1\r\nHost: [::1]:" + std::to_string(server_->Port()) + "\r\nUpgrade: tavorin\r\n\r\n");
}

// With a host name the client sends it in the TLS handshake; the server records what it received.
TEST_F(ClientCore, SendsTheHostNameAsServerNameAndChecksIt) {
  StartServer({});
  ASSERT_FALSE(Connect("localhost"));
  EXPECT_EQ(server_->ServerNames(), std::vector<std::string>{"localhost"});
}

// The fixture's server is stopped and replaced by one built directly with a certificate for
// another name.
TEST_F(ClientCore, RefusesACertificateForAnotherHost) {
  StartServer({});
  server_->Stop();
  FakeServerConfig config;
  config.certFile = Pki().wrongNameCertFile;
  config.keyFile = Pki().wrongNameKeyFile;
  server_ = std::make_unique<FakeServer>(config);
  // Start returns an empty string when the server started.
  ASSERT_EQ(server_->Start(), "");
  // Both connects must fail (a set error code), whether the host is given as address literal or as
  // name.
  EXPECT_TRUE(Connect("127.0.0.1"));
  EXPECT_TRUE(Connect("localhost"));
}

// Three trust settings: another authority fails the connect, verify=false lets it through, a
// missing trust file fails ConfigureTls itself.
TEST_F(ClientCore, RefusesAnUntrustedCertificateUnlessInsecure) {
  StartServer({});
  TlsSettings other;
  other.trustFile = Pki().otherCaFile;
  ASSERT_EQ(client_->ConfigureTls(other).code, 0);
  EXPECT_TRUE(Connect());
  TlsSettings insecure;
  insecure.verify = false;
  ASSERT_EQ(client_->ConfigureTls(insecure).code, 0);
  EXPECT_FALSE(Connect());
  TlsSettings missing;
  missing.trustFile = Pki().dir + "/no-such-file.pem";
  EXPECT_NE(client_->ConfigureTls(missing).code, 0);
}

// Each malformed or refused upgrade reply, and a disconnect during the exchange, ends the connect
// with bad_message.
TEST_F(ClientCore, RejectedUpgradesFailTheConnect) {
  for (auto mode : {UpgradeMode::NoVersionHeader, UpgradeMode::WrongStatus, UpgradeMode::Switching,
                    UpgradeMode::Oversized, UpgradeMode::Disconnect}) {
    FakeServerConfig config;
    config.upgrade = mode;
    StartServer(config);
    // The mode is streamed so that a failure names the case.
    EXPECT_EQ(Connect(), errc::make_error_code(errc::bad_message)) << static_cast<int>(mode);
    client_->Destroy();
    server_->Stop();
  }
}

// The server never answers the upgrade: after 200 ms the connect is still pending, and only the
// tear-down ends it.
TEST_F(ClientCore, ASilentUpgradeEndsWithTheTearDown) {
  FakeServerConfig config;
  config.upgrade = UpgradeMode::Silence;
  StartServer(config);
  auto done = std::make_shared<std::promise<boost::system::error_code>>();
  client_->Connect(sock::ProxyParams(), "127.0.0.1", server_->Port(), true,
                   [done](const boost::system::error_code& error) { done->set_value(error); });
  auto future = done->get_future();
  EXPECT_EQ(future.wait_for(200ms), std::future_status::timeout);
  client_->Destroy();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  // A set error code: the connect did not succeed.
  EXPECT_TRUE(future.get());
}

// A peer that stops answering during the TLS handshake or the upgrade exchange fails the connect at the
// handshake time-out, once, with errc::timed_out; a connect that succeeded is not touched by it later.
TEST_F(ClientCore, AConnectThatGetsNoAnswerFailsAtItsHandshakeTimeOut) {
  // Two stalls: SilentPeer stops at the TLS hello, the fake server stops after the handshake at
  // the upgrade.
  testing_support::SilentPeer silent;  // never answers the TLS hello
  FakeServerConfig config;
  config.upgrade = UpgradeMode::Silence;  // completes the handshake, never answers the upgrade
  StartServer(config);
  // The handshake time-out becomes 200 ms instead of the default.
  client_->short_timeouts = true;
  for (const std::uint16_t port : {silent.Port(), server_->Port()}) {
    SCOPED_TRACE(port);
    // `ends` counts every completion; only the first sets the promise, since a second set_value
    // would throw std::future_error and hide the double completion.
    auto ends = std::make_shared<std::atomic<int>>(0);
    auto done = std::make_shared<std::promise<boost::system::error_code>>();
    client_->Connect(sock::ProxyParams(), "127.0.0.1", port, true,
                     [ends, done](const boost::system::error_code& error) {
                       if (++*ends == 1) done->set_value(error);
                     });
    auto future = done->get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get(), errc::make_error_code(errc::timed_out));
    // A request issued now finds the connection gone.
    EXPECT_EQ(Get(client_->GetFiles()).error.code, kErrorCancelled);
    std::this_thread::sleep_for(300ms);  // a second completion would come now
    EXPECT_EQ(ends->load(), 1);
  }
  // A plain server for the last part, where a connect that succeeded must outlive the handshake
  // time-out.
  StartServer({});
  client_->short_timeouts = true;
  EXPECT_FALSE(Connect());
  std::this_thread::sleep_for(400ms);  // past the handshake time-out
  EXPECT_EQ(Get(client_->GetFiles()).error.code, 0);
}

// The handshake time-out races the tear-down and a new connect: the connect completes once either way.
TEST_F(ClientCore, TheHandshakeTimeOutRacesTheTearDown) {
  FakeServerConfig config;
  config.upgrade = UpgradeMode::Silence;
  StartServer(config);
  client_->short_timeouts = true;
  // Twelve rounds sleep from 190 to 212 ms, straddling the 200 ms time-out; even rounds tear down,
  // odd rounds connect again.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    auto ends = std::make_shared<std::atomic<int>>(0);
    auto done = std::make_shared<std::promise<void>>();
    client_->Connect(sock::ProxyParams(), "127.0.0.1", server_->Port(), true,
                     [ends, done](const boost::system::error_code&) {
                       if (++*ends == 1) done->set_value();
                     });
    // Around the 200 ms time-out: the tear-down or the new connect races it.
    std::this_thread::sleep_for(std::chrono::milliseconds(190 + 2 * round));
    if (round % 2 == 0) {
      client_->Destroy();
    } else {
      // The second connect's own completion is not counted: only the first connect must complete
      // exactly once.
      client_->Connect(sock::ProxyParams(), "127.0.0.1", server_->Port(), true,
                       [](const boost::system::error_code&) {});
    }
    ASSERT_EQ(done->get_future().wait_for(10s), std::future_status::ready);
    std::this_thread::sleep_for(300ms);  // a second completion would come now
    EXPECT_EQ(ends->load(), 1);
  }
  // Ends whatever connect the last odd round left running.
  client_->Destroy();
}

// The fixture's Connect replaces the first connect before it finishes; the first must then report
// an error, not success.
TEST_F(ClientCore, AConnectReplacedByAnotherIsNotReportedAsSuccess) {
  StartServer({});
  auto first = std::make_shared<std::promise<boost::system::error_code>>();
  client_->Connect(sock::ProxyParams(), "127.0.0.1", server_->Port(), true,
                   [first](const boost::system::error_code& error) { first->set_value(error); });
  EXPECT_FALSE(Connect());
  auto future = first->get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(future.get());
  // The second connection works.
  EXPECT_EQ(Get(client_->GetFiles()).error.code, 0);
}

// GetFiles is issued right after Connect starts, before the handshake can have completed.
TEST_F(ClientCore, RequestsIssuedBeforeTheConnectCompletesWaitForIt) {
  FakeServerConfig config;
  config.files = testing_support::SampleFiles();
  StartServer(config);
  auto done = std::make_shared<std::promise<boost::system::error_code>>();
  client_->Connect(sock::ProxyParams(), "127.0.0.1", server_->Port(), true,
                   [done](const boost::system::error_code& error) { done->set_value(error); });
  auto files = client_->GetFiles();  // queued while the TLS handshake runs
  EXPECT_FALSE(done->get_future().get());
  const auto response = Get(std::move(files));
  EXPECT_EQ(response.error.code, 0);
  // The three sample files arrive once the connect has completed.
  EXPECT_EQ(response.files.size(), 3u);
}

// Each body reaction gives its own Error: a compressed body inflates, a bad compressed body or a
// body that is no table fails with 4, an error frame passes the server's code and text on.
TEST_F(ClientCore, ReplyBodiesAreCheckedAndInflated) {
  struct Case {
    Reaction reaction;
    Error expected;
  };
  const Case cases[] = {
      {Reaction::Compressed, Error()},
      {Reaction::BadCompressed, Error(4, "Compressed message body could not be inflated")},
      {Reaction::GarbageBody, Error(4, "GetFilesResponse verification failed")},
      {Reaction::EmptyBody, Error(4, "GetFilesResponse verification failed")},
      {Reaction::ErrorFrame, Error(5, "Refused by the test server")},
  };
  for (const auto& c : cases) {
    FakeServerConfig config;
    config.files = testing_support::SampleFiles();
    config.filesReaction = c.reaction;
    config.nonceReaction = c.reaction;
    StartServer(config);
    ASSERT_FALSE(Connect());
    const auto files = Get(client_->GetFiles());
    EXPECT_EQ(files.error, c.expected) << static_cast<int>(c.reaction);
    // A successful reply has the three sample files; a failed reply carries only its Error and no
    // files.
    EXPECT_EQ(files.files.size(), c.expected.code == 0 ? 3u : 0u);
    client_->Destroy();
    server_->Stop();
  }
}

// A reply with no payload is a success whatever its body holds, even one that is no table.
TEST_F(ClientCore, PlainRepliesSucceedWhateverTheBody) {
  FakeServerConfig config;
  config.addFileReaction = Reaction::GarbageBody;
  StartServer(config);
  ASSERT_FALSE(Connect());
  EXPECT_EQ(Get(client_->AddFile("", "p", false, 2, 3, true)).error.code, 0);
  const auto added = server_->AddFileRequests();
  ASSERT_EQ(added.size(), 1u);
  // The last flag reaches the server as numChunksStored, the empty first argument as an empty
  // mount point.
  EXPECT_TRUE(added[0].numChunksStored);
  EXPECT_EQ(added[0].mountPoint, "");
}

// The server disconnects instead of answering: the client reports it, but the pending callback
// runs only when Destroy cancels it.
TEST_F(ClientCore, ADisconnectFailsNothingByItselfButIsReported) {
  FakeServerConfig config;
  config.filesReaction = Reaction::Disconnect;
  StartServer(config);
  ASSERT_FALSE(Connect());
  // The promise lives on the stack and is captured by reference; Destroy below completes the
  // callback before the test returns.
  std::promise<Error> result;
  client_->GetFiles([&](std::chrono::nanoseconds, const GETFILESRESPONSE& r) { result.set_value(r.error); });
  // Polls up to about 5 s for the disconnect report.
  for (int i = 0; i < 1000 && client_->disconnects == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(client_->disconnects, 1);
  client_->Destroy();
  EXPECT_EQ(result.get_future().get(), Error(10, "Operation cancelled"));
}

// The time-out fails the request that passed its deadline and then tears the owner down, which
// cancels the rest.
TEST_F(ClientCore, AnUnansweredRequestTimesOutAndTearsTheConnectionDown) {
  FakeServerConfig config;
  config.filesReaction = Reaction::Silence;
  StartServer(config);
  ASSERT_FALSE(Connect());
  auto files = client_->GetFiles();
  // The first request keeps its long deadline; the second gets 200 ms, so it is the one that
  // passes its deadline first.
  client_->short_timeouts = true;  // only the second request gets the short reply time-out
  std::promise<Error> timed_out;
  client_->GetFiles([&](std::chrono::nanoseconds elapsed, const GETFILESRESPONSE& r) {
    // Elapsed time is measured from the registration, so it is at least the 200 ms time-out.
    EXPECT_GE(elapsed, 200ms);
    timed_out.set_value(r.error);
  });
  EXPECT_EQ(timed_out.get_future().get(), Error(11, "Operation timeout"));
  // The first request did not time out: the tear-down that followed cancelled it with code 10.
  EXPECT_EQ(Get(std::move(files)).error, Error(10, "Operation cancelled"));
}

// A request issued from a callback that the tear-down runs is never sent: the same tear-down completes
// it, whether its registry comes before or after the one being cancelled. So does a request issued on a
// client that never connected, and the destructor.
TEST_F(ClientCore, RequestsIssuedDuringTheTearDownEndInTheSameTearDown) {
  FakeServerConfig config;
  config.filesReaction = testing_support::Reaction::Silence;
  StartServer(config);
  ASSERT_FALSE(Connect());
  std::promise<Error> earlier;
  std::promise<Error> later;
  std::weak_ptr<ConnectionBlock> earlier_handle;
  std::weak_ptr<ConnectionBlock> later_handle;
  int calls = 0;
  // Waits for a reply that never comes, until the tear-down.
  client_->GetFiles([&](std::chrono::nanoseconds, const GETFILESRESPONSE&) {
    ++calls;
    // GetAuthenticationNonce's registry is cancelled before GetFiles', GetRecordings' after it.
    earlier_handle = client_->GetAuthenticationNonce(
        [&](std::chrono::nanoseconds, const GETAUTHENTICATIONNONCERESPONSE& r) { earlier.set_value(r.error); });
    later_handle = client_->GetRecordings(
        [&](std::chrono::nanoseconds, const GETRECORDINGSRESPONSE& r) { later.set_value(r.error); });
  });
  // Destroy runs the GetFiles callback with the cancellation; the two registrations it makes must
  // end within this same call.
  client_->Destroy();
  // The callback ran once: the two new requests did not bring GetFiles back.
  EXPECT_EQ(calls, 1);
  // Non-empty handles show that both requests were registered, not refused.
  EXPECT_FALSE(IsEmptyHandle(earlier_handle));
  EXPECT_FALSE(IsEmptyHandle(later_handle));
  for (auto* promise : {&earlier, &later}) {
    auto future = promise->get_future();
    // wait_for(0s) must find them ready: they were completed inside Destroy, not later on an io
    // thread.
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(future.get(), Error(10, "Operation cancelled"));
  }
  // After the tear-down no registry holds a request.
  EXPECT_FALSE(client_->Registries().AnyPending());
}

// A callback that the tear-down runs tears the client down again (as an owner does on a failure):
// the connection is closed all the same, so its pending read lets the client go although the server
// stays quiet; and a connect issued from such a callback keeps its connection.
TEST_F(ClientCore, ACallbackOfTheTearDownMayTearDownOrConnectAgain) {
  FakeServerConfig config;
  config.filesReaction = testing_support::Reaction::Silence;
  StartServer(config);
  for (const bool reconnect : {false, true}) {
    SCOPED_TRACE(reconnect ? "connect" : "tear-down");
    // Each round starts on a new client, so the second round does not see the state the first
    // left.
    ASSERT_EQ(NewClient(), Error());
    ASSERT_FALSE(Connect());
    // The callback uses this raw pointer, since it runs inside client_->Destroy() below.
    TestClient* raw = client_.get();
    std::promise<Error> cancelled;
    auto connected = std::make_shared<std::promise<boost::system::error_code>>();
    client_->GetFiles([&, connected](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
      if (reconnect) {
        raw->Connect(sock::ProxyParams(), "127.0.0.1", server_->Port(), true,
                     [connected](const boost::system::error_code& error) { connected->set_value(error); });
      } else {
        raw->Destroy();
      }
      cancelled.set_value(r.error);
    });
    // The tear-down runs the callback, which tears down again or connects again from inside it.
    client_->Destroy();
    auto future = cancelled.get_future();
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
    // The request itself ends with the cancellation either way.
    EXPECT_EQ(future.get(), Error(10, "Operation cancelled"));
    if (reconnect) {
      auto reconnected = connected->get_future();
      ASSERT_EQ(reconnected.wait_for(10s), std::future_status::ready);
      // The connect made from the callback succeeds and its connection answers a request
      // afterwards.
      EXPECT_FALSE(reconnected.get());
      EXPECT_EQ(Get(client_->GetReceivers()).error, Error());
      client_->Destroy();
    }
    // Once the test drops its reference, the client must be freed; an open connection's pending
    // read would keep it alive.
    std::weak_ptr<TestClient> weak = client_;
    client_.reset();
    for (int i = 0; i < 1000 && !weak.expired(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(weak.expired()) << "the connection was left open";
  }
}

TEST_F(ClientCore, TheDestructorCompletesEveryCallbackOnAWholeClient) {
  StartServer({});
  std::vector<Error> completed;
  TestClient* raw = client_.get();
  std::weak_ptr<ConnectionBlock> chained;
  // Waiting in their registries (as requests issued while a connect runs do) when the client goes.
  auto& registries = client_->Registries();
  registries.registryGetFiles_.AddCallback(
      registries.NextSequence(), [&](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
        completed.push_back(r.error);
        // The client's own members are all still there: a new request is registered, and the same
        // destructor completes it too.
        chained = raw->GetAuthenticationNonce(
            [&](std::chrono::nanoseconds, const GETAUTHENTICATIONNONCERESPONSE& n) { completed.push_back(n.error); });
      });
  auto future = registries.registryGetReceivers_.AddFuture(registries.NextSequence());
  // Destroying the client cancels both registries; the callback's new request is registered during
  // that and completed by it too.
  client_.reset();
  EXPECT_FALSE(IsEmptyHandle(chained));
  // Two cancellations in order: the GetFiles callback's, then the nonce request it registered.
  EXPECT_EQ(completed, (std::vector<Error>{Error(10, "Operation cancelled"), Error(10, "Operation cancelled")}));
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  // The future request is completed as well, with the cancellation's code and text.
  EXPECT_EQ(future.get().error, Error(10, "Operation cancelled"));
}

// 500 requests in flight at once: every reply must find its own request by sequence number.
TEST_F(ClientCore, ManyRequestsInFlightAllComplete) {
  FakeServerConfig config;
  config.files = testing_support::SampleFiles();
  StartServer(config);
  ASSERT_FALSE(Connect());
  std::vector<std::future<GETFILESRESPONSE>> futures;
  futures.reserve(500);
  for (int i = 0; i < 500; ++i) futures.push_back(client_->GetFiles());
  for (auto& f : futures) EXPECT_EQ(Get(std::move(f)).files.size(), 3u);
}

using testing_support::FrameBytes;
using testing_support::RawPeer;
using testing_support::ReadBytes;

class ClientFrames : public ClientCore {
 protected:
  // A fresh client connected to the raw peer at the loopback address.
  boost::system::error_code ConnectPlain(std::uint16_t port) {
    EXPECT_EQ(NewClient(), Error());
    return ConnectTo(port, "127.0.0.1", false);
  }
};

TEST_F(ClientFrames, WireFormatSplitFramesAndPushes) {
  std::promise<void> replied;
  // The raw peer runs this function on the accepted socket and speaks the frame format by hand.
  RawPeer peer([&](boost::asio::ip::tcp::socket& socket) {
    // Two body-less requests: exactly 12 bytes each, sequence 1 then 2.
    EXPECT_EQ(ReadBytes(socket, 24), std::string("\0\0\0\0\0\0\0\0\x17\0\x01\0"
                                                 "\0\0\0\0\0\0\0\0\x18\0\x02\0",
                                                 24));
    // Type 8019 pushes: one complete receiver, one without its media URI, and the complete one
    // again with FrameBytes' last flag set.
    flatbuffers::FlatBufferBuilder push;
    push.Finish(schema::CreateReceiver(push, 7, schema::ReceiverMode::NeverConnect, push.CreateString("rtsp://x")));
    flatbuffers::FlatBufferBuilder incomplete;  // no media URI: the push is dropped
    incomplete.Finish(schema::CreateReceiver(incomplete, 8));
    flatbuffers::FlatBufferBuilder files;
    std::vector<flatbuffers::Offset<schema::File>> list = {
        schema::CreateFile(files, 9, files.CreateString("/p"), files.CreateString("/m"))};
    files.Finish(schema::CreateGetFilesResponse(files, files.CreateVector(list)));
    const std::string empty;
    // Then a frame of unknown type 9999, the GetFiles reply to sequence 1 and an empty reply to
    // sequence 2.
    const std::string bytes = FrameBytes(8019, 0, push) + FrameBytes(8019, 0, incomplete) +
                              FrameBytes(8019, 0, push, true) + FrameBytes(9999, 0, empty) + FrameBytes(23, 1, files) +
                              FrameBytes(24, 2, empty);
    // One byte at a time: every frame is cut at every position, the header included.
    for (char c : bytes) {
      boost::asio::write(socket, boost::asio::buffer(&c, 1));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The peer keeps the socket open until the test has its replies, so the client sees no
    // disconnect before.
    replied.get_future().wait();
  });
  ASSERT_FALSE(ConnectPlain(peer.Port()));
  auto files = client_->GetFiles();
  auto receivers = client_->GetReceivers();
  const auto got = Get(std::move(files));
  ASSERT_EQ(got.files.size(), 1u);
  // The path and mount point come back in the File's own field order, not the order in which
  // CreateFile was given them.
  EXPECT_EQ(got.files[0], (File{9, "/m", "/p", 0, 0, false, 0, 0}));
  // An empty success body of a list reply fails verification.
  EXPECT_EQ(Get(std::move(receivers)).error, Error(4, "GetReceiversResponse verification failed"));
  // Three 8019 pushes raise one notification.
  EXPECT_EQ(client_->notified, std::vector<std::string>{"ReceiverAdded"});
  // All six frames are seen, the ones dropped and the one of unknown type included.
  ASSERT_EQ(client_->frames.size(), 6u);
  // The unknown frame arrives with type 9999 and size 12.
  EXPECT_EQ(client_->frames[3], (std::pair<std::uint16_t, std::uint32_t>{9999, 12}));
  replied.set_value();
}

TEST_F(ClientFrames, MissingFieldsInvalidElementsAndCompressedErrors) {
  std::promise<void> replied;
  RawPeer peer([&](boost::asio::ip::tcp::socket& socket) {
    // Reads the six body-less requests, 12 bytes each, before sending any reply.
    ReadBytes(socket, std::size_t{6} * 12);
    flatbuffers::FlatBufferBuilder no_nonce;
    no_nonce.Finish(schema::CreateGetAuthenticationNonceResponse(no_nonce));
    flatbuffers::FlatBufferBuilder empty_nonce;
    empty_nonce.Finish(schema::CreateGetAuthenticationNonceResponse(empty_nonce, empty_nonce.CreateString("")));
    flatbuffers::FlatBufferBuilder bad_files;  // the second file lacks its mount point
    std::vector<flatbuffers::Offset<schema::File>> list = {
        schema::CreateFile(bad_files, 1, bad_files.CreateString("/p"), bad_files.CreateString("/m")),
        schema::CreateFile(bad_files, 2, bad_files.CreateString("/q"))};
    bad_files.Finish(schema::CreateGetFilesResponse(bad_files, bad_files.CreateVector(list)));
    flatbuffers::FlatBufferBuilder no_receivers;
    no_receivers.Finish(schema::CreateGetReceiversResponse(no_receivers));
    flatbuffers::FlatBufferBuilder no_recordings;
    no_recordings.Finish(schema::CreateGetRecordingsResponse(no_recordings));
    flatbuffers::FlatBufferBuilder refusal;
    refusal.Finish(schema::CreateErrorResponse(refusal, 7, refusal.CreateString("compressed refusal")));
    std::string deflated(compressBound(refusal.GetSize()), '\0');
    uLongf deflated_size = deflated.size();
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size, refusal.GetBufferPointer(), refusal.GetSize(),
              Z_BEST_SPEED);
    deflated.resize(deflated_size);
    // The header is made by hand for type 23 and sequence 6, the sixth request, and for the
    // deflated body's size.
    const auto compressed_header =
        MessageHeader(static_cast<std::uint32_t>(deflated.size()), true, true, 23, 6).Serialize();
    const std::string bytes =
        FrameBytes(22, 1, no_nonce) + FrameBytes(22, 2, empty_nonce) + FrameBytes(23, 3, bad_files) +
        FrameBytes(24, 4, no_receivers) + FrameBytes(25, 5, no_recordings) +
        std::string(reinterpret_cast<const char*>(compressed_header.data()), compressed_header.size()) + deflated;
    boost::asio::write(socket, boost::asio::buffer(bytes));
    replied.get_future().wait();
  });
  ASSERT_FALSE(ConnectPlain(peer.Port()));
  auto missing_nonce = client_->GetAuthenticationNonce();
  auto empty_nonce = client_->GetAuthenticationNonce();
  auto bad_files = client_->GetFiles();
  auto missing_receivers = client_->GetReceivers();
  auto missing_recordings = client_->GetRecordings();
  auto refused = client_->GetFiles();
  EXPECT_EQ(Get(std::move(missing_nonce)).error, Error(9, "GetAuthenticationNonceResponse missing nonce"));
  const auto nonce = Get(std::move(empty_nonce));
  // A present but empty nonce is a success, unlike an absent one, which fails with code 9.
  EXPECT_EQ(nonce.error, Error());
  EXPECT_EQ(nonce.nonce, "");
  const auto files = Get(std::move(bad_files));
  // One invalid element fails the whole list: the error is code 4 and no file is kept.
  EXPECT_EQ(files.error, Error(4, "GetFilesResponse invalid file"));
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(Get(std::move(missing_receivers)).error, Error(9, "GetReceiversResponse missing receivers"));
  EXPECT_EQ(Get(std::move(missing_recordings)).error, Error(9, "GetRecordingsResponse missing Recordings"));
  // The inflated error body passes its code 7 and text on to the refused request.
  EXPECT_EQ(Get(std::move(refused)).error, Error(7, "compressed refusal"));
  replied.set_value();
}

TEST_F(ClientFrames, AnOversizedFrameEndsTheConnection) {
  std::promise<void> done;
  RawPeer peer([&](boost::asio::ip::tcp::socket& socket) {
    ReadBytes(socket, 12);
    // A header whose size the client refuses: the connection ends before any body is read.
    const auto header = MessageHeader(268435457u, false, false, 23, 1).Serialize();
    boost::asio::write(socket, boost::asio::buffer(header));
    done.get_future().wait();
  });
  ASSERT_FALSE(ConnectPlain(peer.Port()));
  auto files = client_->GetFiles();
  for (int i = 0; i < 1000 && client_->disconnects == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(client_->disconnects, 1);
  // The refused frame was never dispatched.
  EXPECT_TRUE(client_->frames.empty());
  // The disconnect alone leaves the request pending.
  EXPECT_EQ(files.wait_for(0s), std::future_status::timeout);
  client_->Destroy();
  // Only the tear-down completes it, with the cancellation.
  EXPECT_EQ(Get(std::move(files)).error, Error(10, "Operation cancelled"));
  done.set_value();
}

}  // namespace
}  // namespace tavorin::client
