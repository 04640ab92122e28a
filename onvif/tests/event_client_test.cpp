// The event service client: request bodies (exact and schema-valid), the subscription round trip in
// every call style through the fake camera, reply parsing, and the failure paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "onvif/client_thread.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/tests/service_test.hpp"
#include "testing/fake_camera.hpp"
#include "testing/growth_check.hpp"

namespace onvif_test {
namespace {

using onvif::event::EventClient;
using ::testing::HasSubstr;
using testing_support::CameraReply;
using testing_support::CameraRequest;
using testing_support::FakeCamera;

constexpr const char* kSubscriptionReply =
    "<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference>"
    "<wsa5:Address xmlns:wsa5=\"http://www.w3.org/2005/08/addressing\">{ADDRESS}</wsa5:Address>"
    "<wsa5:ReferenceParameters xmlns:wsa5=\"http://www.w3.org/2005/08/addressing\">"
    "<sub:Id xmlns:sub=\"urn:example:sub\">42</sub:Id></wsa5:ReferenceParameters>"
    "</tev:SubscriptionReference><wsnt:CurrentTime>2024-01-31T12:30:00Z</wsnt:CurrentTime>"
    "<wsnt:TerminationTime>2024-01-31T12:31:00Z</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>";

// Two notifications under other prefixes, and one nested too deep to count.
constexpr const char* kPullReply =
    "<ev:PullMessagesResponse xmlns:ev=\"http://www.onvif.org/ver10/events/wsdl\" "
    "xmlns:n=\"http://docs.oasis-open.org/wsn/b-2\">"
    "<ev:CurrentTime>2024-01-31T12:30:05Z</ev:CurrentTime><ev:TerminationTime></ev:TerminationTime>"
    "<n:NotificationMessage><n:Topic Dialect=\"d\">tns1:VideoSource/MotionAlarm</n:Topic><n:Message>"
    "<tt:Message UtcTime=\"2024-01-31T12:30:04Z\"><tt:Data><tt:SimpleItem Name=\"State\" Value=\"true\"/></tt:Data>"
    "</tt:Message></n:Message></n:NotificationMessage>"
    "<n:NotificationMessage><n:Topic>second</n:Topic></n:NotificationMessage>"
    "<other><n:NotificationMessage/></other></ev:PullMessagesResponse>";

// A camera's topic set: the standard digital input under one tns1:Device root, its own topic under a
// second one.
constexpr const char* kTwoDeviceRoots =
    "<tns1:Device wstop:topic=\"true\"><tns1:Trigger wstop:topic=\"true\"><tns1:DigitalInput wstop:topic=\"true\">"
    "<tt:MessageDescription IsProperty=\"true\"><tt:Source><tt:SimpleItemDescription Name=\"InputToken\" "
    "Type=\"tt:ReferenceToken\"/></tt:Source><tt:Data><tt:SimpleItemDescription Name=\"LogicalState\" "
    "Type=\"xs:boolean\"/></tt:Data></tt:MessageDescription></tns1:DigitalInput></tns1:Trigger></tns1:Device>"
    "<tns1:Device><tnsvendor:IO xmlns:tnsvendor=\"urn:example:vendor\" wstop:topic=\"true\"><tnsvendor:Port "
    "wstop:topic=\"true\"><tt:MessageDescription IsProperty=\"true\"><tt:Source><tt:SimpleItemDescription "
    "Name=\"port\" Type=\"xs:int\"/></tt:Source><tt:Data><tt:SimpleItemDescription Name=\"state\" "
    "Type=\"xs:boolean\"/></tt:Data></tt:MessageDescription></tnsvendor:Port></tnsvendor:IO></tns1:Device>";

// Returns `text` with the first occurrence of `from` replaced by `to`. Because `text` is taken by
// value, a constant template such as kSubscriptionReply stays unchanged and each call gets a fresh
// copy.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// Fixture run once per call style. Each test gets its own started fake camera that requires
// user/secret, plus a ClientThread aimed at the camera's event service path. Every reply comes
// from Answer unless a test queues one.
class EventTest : public ::testing::TestWithParam<Style> {
 protected:
  // The order matters. Start must report no error (an empty string) before the handler is
  // installed and the client is initialised with the camera's URL. An ASSERT failure here stops
  // the test before any request is issued.
  void SetUp() override {
    FakeCamera::Options options;
    options.username = "user";
    options.password = "secret";
    camera_ = std::make_unique<FakeCamera>(options);
    ASSERT_EQ(camera_->Start(), "");
    // Capturing `this` lets Answer build the subscription address from this test's camera.
    camera_->SetHandler([this](const CameraRequest& request) { return Answer(request); });
    // Init returns 0 on success. The credentials match the camera's, which is why the pull request
    // in the round trip is checked for a valid WS-Security header.
    ASSERT_EQ(thread_.Init(std::nullopt, sock::ProxyParams(), camera_->Url("/onvif/events"), "user", "secret"), 0);
  }

  // Routes each request by a substring of its body. Each pattern ends at `>` or `/>`, so it
  // matches the body element and not the Action header, whose text ends in `Request</a:Action>`.
  // Anything unmatched, GetServiceCapabilities included, falls through to the capabilities reply.
  CameraReply Answer(const CameraRequest& request) {
    const std::string body = request.body;
    if (body.find("CreatePullPointSubscription>") != std::string::npos) {
      // The subscription reply carries this camera's own URL, so later pulls, renewals and the
      // unsubscription come back to the fake camera at the path with `?id=42`.
      return FakeCamera::Soap(Replace(kSubscriptionReply, "{ADDRESS}", SubscriptionAddress()));
    }
    if (body.find("tev:PullMessages>") != std::string::npos) return FakeCamera::Soap(kPullReply);
    // The renewal reply moves TerminationTime one minute past the subscription reply's. The round
    // trip checks both times.
    if (body.find("wsnt:Renew>") != std::string::npos) {
      return FakeCamera::Soap(
          "<wsnt:RenewResponse><wsnt:TerminationTime>2024-01-31T12:32:00Z</wsnt:TerminationTime>"
          "<wsnt:CurrentTime>2024-01-31T12:31:00Z</wsnt:CurrentTime></wsnt:RenewResponse>");
    }
    // UnsubscribeBody is a self-closing element, hence the `/>` in the match.
    if (body.find("wsnt:Unsubscribe/>") != std::string::npos) return FakeCamera::Soap("<wsnt:UnsubscribeResponse/>");
    // The reply has two TopicNamespaceLocation entries, the second empty, plus FixedTopicSet `1`,
    // the two-root topic set, and one dialect of each of two kinds. The round trip checks how each
    // of these is read.
    if (body.find("GetEventProperties/>") != std::string::npos) {
      return FakeCamera::Soap(
          "<tev:GetEventPropertiesResponse><tev:TopicNamespaceLocation>a</tev:TopicNamespaceLocation>"
          "<tev:TopicNamespaceLocation></tev:TopicNamespaceLocation><wsnt:FixedTopicSet>1</wsnt:FixedTopicSet>"
          "<wstop:TopicSet xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\">" +
          std::string(kTwoDeviceRoots) +
          "</wstop:TopicSet>"
          "<wsnt:TopicExpressionDialect>x</wsnt:TopicExpressionDialect>"
          "<tev:MessageContentFilterDialect>m</tev:MessageContentFilterDialect>"
          "</tev:GetEventPropertiesResponse>");
    }
    // The default reply advertises pull point support and MaxPullPoints 4.
    return FakeCamera::Soap(
        "<tev:GetServiceCapabilitiesResponse><tev:Capabilities WSPullPointSupport=\"true\" "
        "MaxPullPoints=\"4\"/></tev:GetServiceCapabilitiesResponse>");
  }

  // The query string is part of the address. Tests check that the request target keeps it.
  std::string SubscriptionAddress() const { return camera_->Url("/onvif/subscription?id=42"); }
  // The client object outlives thread_.Destroy(); the teardown tests still call it afterwards to
  // check signals() and to re-initialise it.
  EventClient* client() { return thread_.client_.get(); }

  std::unique_ptr<FakeCamera> camera_;
  // thread_ is declared after camera_, so it is destroyed first, while the camera is still
  // running.
  onvif::ClientThread<EventClient> thread_{NewMutex()};
};

// The styles that report an outcome.
class EventResultTest : public EventTest {};

// Pins the exact body text. A nullopt argument omits its element. Filter is inserted as given
// (`a<b` stays raw), while InitialTerminationTime is escaped to `a&lt;b`. An empty
// SubscriptionPolicy still writes an empty element. Durations are written in ISO form (5 s gives
// PT5S, a default Duration gives PT0S), and a MessageLimit of -1 is written as is.
TEST(EventBodies, AreExactlyTheRequestElements) {
  // The sixth constructor argument is seconds; 5 here is written as PT5S below.
  const onvif::Duration five(0, 0, 0, 0, 0, 5);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {EventClient::CreatePullPointSubscriptionBody(std::nullopt, std::nullopt, std::nullopt),
       "<s:Body><tev:CreatePullPointSubscription></tev:CreatePullPointSubscription></s:Body>"},
      {EventClient::CreatePullPointSubscriptionBody("a<b", "a<b", ""),
       "<s:Body><tev:CreatePullPointSubscription><tev:Filter>a<b</tev:Filter><tev:InitialTerminationTime>a&lt;b"
       "</tev:InitialTerminationTime><tev:SubscriptionPolicy></tev:SubscriptionPolicy>"
       "</tev:CreatePullPointSubscription></s:Body>"},
      {EventClient::PullMessagesBody(five, 100),
       "<s:Body><tev:PullMessages><tev:Timeout>PT5S</tev:Timeout><tev:MessageLimit>100</tev:MessageLimit>"
       "</tev:PullMessages></s:Body>"},
      {EventClient::PullMessagesBody(onvif::Duration(), -1),
       "<s:Body><tev:PullMessages><tev:Timeout>PT0S</tev:Timeout><tev:MessageLimit>-1</tev:MessageLimit>"
       "</tev:PullMessages></s:Body>"},
      {EventClient::RenewBody(onvif::Duration(0, 0, 0, 0, 0, 10)),
       "<s:Body><wsnt:Renew><wsnt:TerminationTime>PT10S</wsnt:TerminationTime></wsnt:Renew></s:Body>"},
      {EventClient::UnsubscribeBody(), "<s:Body><wsnt:Unsubscribe/></s:Body>"},
      {EventClient::GetEventPropertiesBody(), "<s:Body><tev:GetEventProperties/></s:Body>"},
      {EventClient::GetServiceCapabilitiesBody(), "<s:Body><tev:GetServiceCapabilities/></s:Body>"},
  };
  // Each produced body is compared with its expected text, pair by pair.
  for (const auto& [body, expected] : cases) EXPECT_EQ(body, expected);
}

// Fails at once, printing the path, when the validator is not where ValidatorPath points, rather
// than reporting every body as invalid.
TEST(EventBodies, PassTheSchemaValidator) {
  ASSERT_TRUE(std::filesystem::exists(ValidatorPath())) << ValidatorPath();
  // A bare client is enough to build envelopes; this test never initialises it or sends anything.
  EventClient client(NewMutex());
  const std::vector<std::string> bodies = {
      EventClient::CreatePullPointSubscriptionBody(std::nullopt, std::nullopt, std::nullopt),
      EventClient::CreatePullPointSubscriptionBody(
          "<wsnt:TopicExpression Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">"
          "tns1:RuleEngine//.</wsnt:TopicExpression>",
          "PT60S", std::nullopt),
      EventClient::GetEventPropertiesBody(),
      EventClient::GetServiceCapabilitiesBody(),
      EventClient::PullMessagesBody(onvif::Duration(0, 0, 0, 0, 0, 5), 100),
      EventClient::RenewBody(onvif::Duration(0, 0, 0, 0, 0, 10)),
      EventClient::UnsubscribeBody(),
  };
  std::vector<std::string> envelopes;
  envelopes.reserve(bodies.size());
  // Every body gets the same fixed header arguments, so only the body differs between the
  // envelopes.
  for (const std::string& body : bodies) envelopes.push_back(client.BuildEnvelope(true, true, "a", {}, "", body));
  // One verdict per envelope, in the same order; an empty verdict means the envelope passed. Index
  // i is therefore also the body to print on failure.
  const std::vector<std::string> verdicts = ValidateEnvelopes(envelopes);
  for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(verdicts[i], "") << bodies[i];
}

// Builds commands without sending them. The port-1 service URL is never contacted.
TEST(EventCommands, SubscriptionRequestsGoToTheSubscriptionWithTheirTimeouts) {
  auto client = std::make_shared<EventClient>(NewMutex());
  // Init returns 0. Its URL becomes the target for requests not addressed to a subscription.
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), "http://127.0.0.1:1/events", "", "", 0, false, false), 0);
  const std::vector<onvif::XmlElementValue> parameters{onvif::XmlElementValue("p:Id", {}, "1", {})};
  const onvif::CommandParams pull =
      client->PullMessagesCommand(parameters, "http://cam/sub", onvif::Duration(0, 0, 0, 0, 0, 5), 100);
  // A pull goes to the subscription address given, both as the HTTP url and as the addressing To
  // header, and carries the parameters it was given.
  EXPECT_EQ(pull.url, "http://cam/sub");
  EXPECT_EQ(pull.to, "http://cam/sub");
  EXPECT_EQ(pull.referenceParameters, parameters);
  // The pull's own Timeout is added to a base of 8000 ms: 5 s gives 8000 + 5000 = 13000.
  EXPECT_EQ(pull.timeoutMs, 13000);
  // A zero Timeout leaves the base: 8000 + 0 = 8000.
  EXPECT_EQ(client->PullMessagesCommand({}, "http://cam/sub", onvif::Duration(), 1).timeoutMs, 8000);
  // A saturated Timeout total keeps the largest limit rather than overflow.
  const onvif::Duration endless(0, 0, 0, 0, 0, std::numeric_limits<std::int64_t>::max());
  // Adding 8000 ms to the largest seconds count saturates at the largest int64 instead of wrapping
  // negative.
  EXPECT_EQ(client->PullMessagesCommand({}, "http://cam/sub", endless, 1).timeoutMs,
            std::numeric_limits<std::int64_t>::max());
  // A renewal stays at the 8000 ms base, even with a 10 s duration. Only the pull adds its
  // duration.
  EXPECT_EQ(client->RenewCommand({}, "http://cam/sub", onvif::Duration(0, 0, 0, 0, 0, 10)).timeoutMs, 8000);
  // Service-level commands go to the URL from Init, with an empty To and no reference parameters.
  const onvif::CommandParams properties = client->GetEventPropertiesCommand();
  EXPECT_EQ(properties.url, "http://127.0.0.1:1/events");
  EXPECT_EQ(properties.to, "");
  EXPECT_TRUE(properties.referenceParameters.empty());

  // signals() is non-null while the client is initialised; after Destroy it returns null, as the
  // teardown test checks.
  const onvif::event::EventClient::Signals* signals = client->signals();
  ASSERT_NE(signals, nullptr);
  // These pin fixed properties of the signal table, so a change to it shows up here.
  EXPECT_EQ(signals->PullMessages->operation(), 3);
  EXPECT_EQ(signals->Renew->action().size(), 68u);
  EXPECT_EQ(signals->CreatePullPointSubscription->action().size(), 87u);
  // Unsubscribe both authenticates and uses WS-Addressing headers.
  EXPECT_TRUE(signals->Unsubscribe->authenticate());
  EXPECT_TRUE(signals->Unsubscribe->addressing());
  // Destroyed by hand, since this client was initialised outside a ClientThread.
  client->Destroy();
}

// The reference parameters a subscription echoes are written once for all its requests: pulls,
// renewals and the unsubscription given the same parameters (a copy of them, as a caller keeps the
// subscription reply) share one echo. Parameters that differ only in the namespace they inherit are
// another subscription's and get their own.
TEST(EventCommands, SubscriptionEchoIsMadeOncePerSubscription) {
  // Only builds commands; nothing is sent to the port-1 URL.
  auto client = std::make_shared<EventClient>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), "http://127.0.0.1:1/events", "", "", 0, false, false), 0);
  // Builds `<r xmlns:p=ns><w><p:Id k='v'>1</p:Id></w></r>` and returns the children of `<w>`. p:Id
  // inherits its namespace from the root instead of declaring it. The caller owns the document.
  auto parse = [](pugi::xml_document& document, const std::string& name_space) {
    EXPECT_TRUE(document.load_string(("<r xmlns:p='" + name_space + "'><w><p:Id k='v'>1</p:Id></w></r>").c_str()));
    return onvif::XmlElementValue(document.document_element().first_child()).children;
  };
  pugi::xml_document first_document;
  const std::vector<onvif::XmlElementValue> parameters = parse(first_document, "urn:one");
  // A separate copy. Getting the same echo pointer for it shows the echo is found by value, not by
  // the vector's address.
  const std::vector<onvif::XmlElementValue> kept = parameters;
  const onvif::Duration seconds(0, 0, 0, 0, 0, 5);

  // referenceEcho is a shared pointer to the pre-rendered header part for these parameters.
  const auto echo = client->PullMessagesCommand(parameters, "http://cam/sub", seconds, 10).referenceEcho;
  ASSERT_NE(echo, nullptr);
  // The inherited xmlns:p from the root is collected into declarations, because the element itself
  // declares nothing.
  EXPECT_EQ(echo->declarations(), " xmlns:p=\"urn:one\"");
  // The parameter keeps its own attribute, and `a:IsReferenceParameter="true"` is appended after
  // it.
  EXPECT_EQ(echo->text(), "<p:Id k=\"v\" a:IsReferenceParameter=\"true\">1</p:Id>");
  // A pull with the copy, a renewal and an unsubscription all return the very same echo object.
  EXPECT_EQ(client->PullMessagesCommand(kept, "http://cam/sub", seconds, 10).referenceEcho, echo);
  EXPECT_EQ(client->RenewCommand(kept, "http://cam/sub", seconds).referenceEcho, echo);
  EXPECT_EQ(client->UnsubscribeCommand(parameters, "http://cam/sub").referenceEcho, echo);

  pugi::xml_document second_document;
  // The element text is identical, and only the inherited namespace differs.
  const std::vector<onvif::XmlElementValue> other = parse(second_document, "urn:two");
  const auto other_echo = client->RenewCommand(other, "http://cam/sub", seconds).referenceEcho;
  ASSERT_NE(other_echo, nullptr);
  // A different inherited namespace yields a separate echo with its own declaration.
  EXPECT_NE(other_echo, echo);
  EXPECT_EQ(other_echo->declarations(), " xmlns:p=\"urn:two\"");
  // The second echo is cached too, and reused by a later pull.
  EXPECT_EQ(client->PullMessagesCommand(other, "http://cam/sub", seconds, 10).referenceEcho, other_echo);
  client->Destroy();
}

// Each request on a subscription echoes its reference parameters. Under a long namespace name their
// header costs time linear in them: the name is declared once on the header and not compared again
// for every parameter, so parameters four times as many under a name four times as long take about
// four times as long to echo, not sixteen.
TEST(EventCommands, EchoedReferenceParametersCostTimeLinearInThem) {
  // The client is never initialised; BuildHeader alone is timed.
  auto client = std::make_shared<EventClient>(NewMutex());
  // Holds one input set with the document it was parsed from, plus the header fragments expected
  // for it. It is heap-allocated because a pugixml document cannot be copied.
  struct Echo {
    pugi::xml_document document;
    std::vector<onvif::XmlElementValue> parameters;
    std::string expected_start;
    std::string expected_parameters;
  };
  // Makes `count` empty `p:r` parameters under a namespace name of `length` 'n's after `urn:`.
  auto echo = [](int count, std::size_t length) {
    auto made = std::make_unique<Echo>();
    const std::string name_space = "urn:" + std::string(length, 'n');
    std::string xml = "<r xmlns:p='" + name_space + "'><w>";
    for (int i = 0; i < count; ++i) {
      xml += "<p:r/>";
      // A self-closing parameter is expected written out as an open and close pair, carrying the
      // reference-parameter attribute.
      made->expected_parameters += "<p:r a:IsReferenceParameter=\"true\"></p:r>";
    }
    EXPECT_TRUE(made->document.load_string((xml + "</w></r>").c_str()));
    made->parameters = onvif::XmlElementValue(made->document.document_element().first_child()).children;
    // The namespace is declared once, on s:Header, ahead of the Action header.
    made->expected_start = "<s:Header xmlns:p=\"" + name_space + "\"><a:Action s:mustUnderstand=\"1\">act</a:Action>";
    // The parameters are expected as one run between the ReplyTo and To headers.
    made->expected_parameters = "</a:ReplyTo>" + made->expected_parameters + "<a:To ";
    return made;
  };
  auto header = [&](const Echo& e) { return client->BuildHeader(false, true, "act", e.parameters, "http://cam/sub"); };
  // 16000 parameters against 4000 and 4 MiB against 1 MiB: both inputs grow four times. Linear
  // cost grows about 4x, while comparing the name per parameter would grow about 16x.
  const auto small = echo(4000, 1024 * 1024);
  const auto large = echo(16000, 4 * 1024 * 1024);
  // Output is checked for both sizes before timing, so a header that is fast but wrong cannot
  // pass.
  for (const Echo* e : {small.get(), large.get()}) {
    const std::string text = header(*e);
    EXPECT_TRUE(text.starts_with(e->expected_start));
    EXPECT_THAT(text, HasSubstr(e->expected_parameters));
  }
  const testing_support::Growth growth =
      testing_support::MeasureGrowth([&] { header(*small); }, [&] { header(*large); }, 3);
  // The large/small time ratio must stay within the bound set for a fourfold input.
  EXPECT_LE(growth.Ratio(), testing_support::kMaxGrowthFor4x)
      << growth.small_seconds << " s, 4x: " << growth.large_seconds << " s";
}

// Runs every request kind through the fake camera in the current call style, reusing the
// subscription the first reply returns.
TEST_P(EventTest, SubscriptionRoundTrip) {
  const Style style = GetParam();
  const auto created = Issue<onvif::event::CreatePullPointSubscriptionResponse>(
      style,
      ONVIF_TEST_STYLES(client(), CreatePullPointSubscription, std::nullopt, std::string("PT60S"), std::nullopt));
  // Fire-and-forget hands nothing back. The test only checks that the create request reaches the
  // camera, and that a pull fired at the known address arrives at the path with its query string.
  if (style == Style::kFire) {
    ASSERT_TRUE(camera_->WaitForRequests(1, std::chrono::seconds(10)));
    client()->PullMessages({}, SubscriptionAddress(), onvif::Duration(0, 0, 0, 0, 0, 1), 10);
    ASSERT_TRUE(camera_->WaitForRequests(2, std::chrono::seconds(10)));
    EXPECT_EQ(camera_->Requests().at(1).target, "/onvif/subscription?id=42");
    return;
  }
  // The remaining styles must produce a response with an empty message, meaning success.
  ASSERT_TRUE(created.has_value());
  ASSERT_EQ(created->message, "");
  ASSERT_TRUE(created->SubscriptionReference.has_value());
  EXPECT_EQ(created->SubscriptionReference->Address, SubscriptionAddress());
  EXPECT_EQ(created->CurrentTime, "2024-01-31T12:30:00Z");
  EXPECT_EQ(created->TerminationTime, "2024-01-31T12:31:00Z");
  // The response points back at the client that produced it.
  EXPECT_EQ(created->client.get(), client());
  // The reference parameters from the reply are reused unchanged for every later request on this
  // subscription.
  const std::vector<onvif::XmlElementValue> parameters = created->SubscriptionReference->ReferenceParameters.children;
  ASSERT_EQ(parameters.size(), 1u);

  const auto pulled = Issue<onvif::event::PullMessagesResponse>(
      style, ONVIF_TEST_STYLES(client(), PullMessages, parameters, SubscriptionAddress(),
                               onvif::Duration(0, 0, 0, 0, 0, 5), 100));
  ASSERT_TRUE(pulled.has_value());
  EXPECT_EQ(pulled->message, "");
  EXPECT_EQ(pulled->CurrentTime, "2024-01-31T12:30:05Z");
  // An empty TerminationTime element reads as a present empty string, not as absent.
  EXPECT_EQ(pulled->TerminationTime, std::optional<std::string>(""));
  // Only the two direct NotificationMessage children are counted; the one wrapped in `<other>` is
  // not.
  ASSERT_EQ(pulled->NotificationMessage.size(), 2u);
  // The element name keeps the prefix the reply used.
  EXPECT_EQ(pulled->NotificationMessage[0].name, "n:NotificationMessage");
  // The first child of the second notification is its Topic, whose text is `second`.
  EXPECT_EQ(pulled->NotificationMessage[1].children.at(0).text, "second");

  // Request 0 is the subscription; request 1 is this pull.
  const CameraRequest pull = camera_->Requests().at(1);
  EXPECT_EQ(pull.target, "/onvif/subscription?id=42");
  // The echoed parameter keeps the namespace declaration it had in the reply and gains the
  // reference-parameter attribute.
  EXPECT_THAT(pull.body,
              HasSubstr("<sub:Id xmlns:sub=\"urn:example:sub\" a:IsReferenceParameter=\"true\">42</sub:Id>"));
  // The To header carries the full subscription address and must be understood by the receiver.
  EXPECT_THAT(pull.body, HasSubstr("<a:To s:mustUnderstand=\"1\">" + SubscriptionAddress() + "</a:To>"));
  EXPECT_THAT(pull.body, HasSubstr("PullPointSubscription/PullMessagesRequest</a:Action>"));
  // The camera verified the WS-Security header against user/secret; wsseDetail explains a failure.
  EXPECT_EQ(pull.wsse, testing_support::WsseCheck::kValid) << pull.wsseDetail;

  const auto renewed = Issue<onvif::event::RenewResponse>(
      style, ONVIF_TEST_STYLES(client(), Renew, parameters, SubscriptionAddress(), onvif::Duration(0, 0, 0, 0, 0, 10)));
  ASSERT_TRUE(renewed.has_value());
  EXPECT_EQ(renewed->TerminationTime, "2024-01-31T12:32:00Z");
  EXPECT_EQ(renewed->CurrentTime, "2024-01-31T12:31:00Z");

  const auto ended = Issue<onvif::event::UnsubscribeResponse>(
      style, ONVIF_TEST_STYLES(client(), Unsubscribe, parameters, SubscriptionAddress()));
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->message, "");

  const auto properties =
      Issue<onvif::event::GetEventPropertiesResponse>(style, ONVIF_TEST_STYLES(client(), GetEventProperties));
  ASSERT_TRUE(properties.has_value());
  // Both locations are kept in reply order, the empty one as "".
  EXPECT_EQ(properties->TopicNamespaceLocation, (std::vector<std::string>{"a", ""}));
  // The text `1` reads as true.
  EXPECT_EQ(properties->FixedTopicSet, true);
  ASSERT_TRUE(properties->TopicSet.has_value());
  // The second tns1:Device root does not replace the first: the digital input topic stays.
  const onvif::MessageDescription& input = properties->TopicSet->Device.Trigger.DigitalInput.MessageDescription;
  EXPECT_TRUE(input.IsProperty);
  ASSERT_EQ(input.Source.size(), 1u);
  ASSERT_EQ(input.Source[0].SimpleItemDescription.size(), 1u);
  EXPECT_EQ(input.Source[0].SimpleItemDescription[0].Name, "InputToken");
  ASSERT_EQ(input.Data.size(), 1u);
  ASSERT_EQ(input.Data[0].SimpleItemDescription.size(), 1u);
  EXPECT_EQ(input.Data[0].SimpleItemDescription[0].Name, "LogicalState");
  EXPECT_EQ(properties->TopicExpressionDialect, std::vector<std::string>{"x"});
  EXPECT_EQ(properties->MessageContentFilterDialect, std::vector<std::string>{"m"});
  // The reply has no such element, so the list is empty rather than absent.
  EXPECT_TRUE(properties->ProducerPropertiesFilterDialect.empty());

  const auto capabilities =
      Issue<onvif::event::GetServiceCapabilitiesResponse>(style, ONVIF_TEST_STYLES(client(), GetServiceCapabilities));
  ASSERT_TRUE(capabilities.has_value());
  ASSERT_TRUE(capabilities->Capabilities.has_value());
  EXPECT_EQ(capabilities->Capabilities->WSPullPointSupport, true);
  EXPECT_EQ(capabilities->Capabilities->MaxPullPoints, 4);
}

// Each failure case answers one capabilities request with a queued reply. The response still
// arrives, carrying the failure text and no capabilities.
TEST_P(EventResultTest, FailuresReachTheCallerWithTheirTexts) {
  const Style style = GetParam();
  struct Case {
    CameraReply reply;
    std::string message;
  };
  // A SOAP 1.2 fault gives its reason text whether the HTTP status is 400 or 200, trimmed of
  // surrounding whitespace. A reply without the expected element names the missing path. An HTTP
  // error with an empty body gives its status.
  const std::vector<Case> cases = {
      {FakeCamera::Fault12("Sender not authorized", 400), "Sender not authorized"},
      {FakeCamera::Fault12("Sender not authorized", 200), "Sender not authorized"},
      {FakeCamera::Fault12("\n      Sender not authorized\n   ", 400), "Sender not authorized"},
      {FakeCamera::Soap("<tev:Other/>"), "/Envelope/Body/GetServiceCapabilitiesResponse element not found"},
      {FakeCamera::HttpError(503, ""), "HTTP error 503"},
  };
  for (const Case& c : cases) {
    // Queued before each request, so every case is answered by its own reply.
    camera_->QueueReply(c.reply);
    const auto response =
        Issue<onvif::event::GetServiceCapabilitiesResponse>(style, ONVIF_TEST_STYLES(client(), GetServiceCapabilities));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->message, c.message);
    // On every failure no capabilities value is left on the response.
    EXPECT_FALSE(response->Capabilities.has_value());
  }
  // A subscription address that is no http(s) URL never reaches another protocol.
  const auto refused = Issue<onvif::event::RenewResponse>(
      style, ONVIF_TEST_STYLES(client(), Renew, std::vector<onvif::XmlElementValue>{},
                               std::string("file:///etc/hostname"), onvif::Duration(0, 0, 0, 0, 0, 10)));
  // The refusal comes back as a normal response whose message mentions the protocol.
  ASSERT_TRUE(refused.has_value());
  EXPECT_THAT(refused->message, HasSubstr("protocol"));
}

// A request still waiting when the client thread is destroyed is completed with "Cancelled".
// Pending futures are made ready and callbacks are run.
TEST_P(EventResultTest, TeardownCancelsWhatIsPending) {
  const Style style = GetParam();
  // The camera never answers, so the pull is still pending at teardown.
  camera_->QueueReply(FakeCamera::Silence());
  std::future<onvif::event::PullMessagesResponse> future;
  std::promise<onvif::event::PullMessagesResponse> called;
  onvif::Connection connection;
  // Future style keeps the returned future. Callback style fulfils a promise from the callback, so
  // both styles end with a future to inspect.
  if (style == Style::kFuture) {
    future = client()->PullMessagesFuture({}, SubscriptionAddress(), onvif::Duration(0, 0, 0, 0, 0, 30), 1);
  } else {
    connection = client()->PullMessagesCallback({}, SubscriptionAddress(), onvif::Duration(0, 0, 0, 0, 0, 30), 1,
                                                [&called](const auto& response) { called.set_value(response); });
    // The callback connection stays connected while its request is pending.
    EXPECT_TRUE(connection.IsConnected());
    future = called.get_future();
  }
  // Waiting until the camera has the request means Destroy cancels a request that was actually
  // sent.
  ASSERT_TRUE(camera_->WaitForRequests(1, std::chrono::seconds(10)));
  thread_.Destroy();
  // A zero wait proves Destroy completed the pending request before it returned.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const auto response = future.get();
  EXPECT_EQ(response.message, "Cancelled");
  // The cancelled response has no latency, an unspecified local endpoint and no notifications.
  EXPECT_EQ(response.latency, 0);
  EXPECT_EQ(response.localendpoint.to_string(), "0.0.0.0");
  EXPECT_TRUE(response.NotificationMessage.empty());
  // Destroy disconnects the callback. In future style the connection was never set, so it is not
  // connected either.
  EXPECT_FALSE(connection.IsConnected());
  // Destroy also removes the signals.
  EXPECT_EQ(client()->signals(), nullptr);
}

// After teardown the client is re-initialised with an empty address. Init fails, yet a request
// must still produce a failure response at once.
TEST_P(EventResultTest, RequestsThatCannotBeSentFailAtOnce) {
  const Style style = GetParam();
  // The thread is destroyed first, so the client can be initialised again by hand.
  thread_.Destroy();
  // An empty address: the signals exist, but the core has nothing to send with.
  ASSERT_EQ(client()->Init(std::nullopt, sock::ProxyParams(), "", "", "", 0, false, false), 1);
  // A zero wait: the failure response must already be there when the call returns.
  const auto response = Issue<onvif::event::UnsubscribeResponse>(
      style, ONVIF_TEST_STYLES(client(), Unsubscribe, std::vector<onvif::XmlElementValue>{}, SubscriptionAddress()),
      std::chrono::seconds(0));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->message, "Client::SendCommand() failed");
  // The failed send leaves no future or callback pending on the signal.
  EXPECT_EQ(client()->signals()->Unsubscribe->PendingFutures() + client()->signals()->Unsubscribe->PendingCallbacks(),
            0u);
  client()->Destroy();
}

// EventTest covers all three styles. EventResultTest leaves out fire-and-forget, since its tests
// inspect responses. StyleName names each instance.
INSTANTIATE_TEST_SUITE_P(CallStyles, EventTest, ::testing::Values(Style::kFuture, Style::kCallback, Style::kFire),
                         StyleName);
INSTANTIATE_TEST_SUITE_P(CallStyles, EventResultTest, ::testing::Values(Style::kFuture, Style::kCallback), StyleName);

}  // namespace
}  // namespace onvif_test
