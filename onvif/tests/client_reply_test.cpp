// Reply handling of the ONVIF client core: HTTP status, SOAP faults, MTOM replies, malformed and
// oversized replies, and the byte splitter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using ::testing::HasSubstr;
using testing_support::CameraReply;
using testing_support::FakeCamera;

// Each test gets a freshly started fake camera and one TestClient aimed at it. The client uses
// user "u" and password "p", a concurrency limit of 0 and the two flags false. In client_test
// those two flags are noWsSecurity and connectionClose.
class ReplyTest : public ::testing::Test {
 protected:
  // A failed Start returns a non-empty message and a failed Init returns non-zero. Either one
  // aborts the test before any exchange, so no case runs against a camera that is not listening.
  void SetUp() override {
    ASSERT_EQ(camera_.Start(), "");
    ASSERT_EQ(client_->Init(std::nullopt, sock::ProxyParams(), camera_.Url(), "u", "p", 0, false, false), 0);
  }
  // `timeoutMs` bounds the transfer; waiting for the outcome allows that and more.
  Outcome Exchange(CameraReply reply, std::int32_t timeoutMs = 5000) {
    // The reply is queued before Send so that the camera answers this very request with it.
    camera_.QueueReply(std::move(reply));
    // The count is taken before sending because the table-driven tests reuse one client. PumpUntil
    // must wait for one more outcome than already exist, not for the first one.
    const std::size_t before = client_->Count();
    EXPECT_NE(client_->Send(camera_.Url(), 1, TestClient::kBody, timeoutMs), nullptr);
    // The pump deadline is the transfer timeout plus ten seconds, so the default 5000 ms gives 15
    // s. A transfer that ends in its own timeout still delivers an outcome before the pump gives
    // up. back() is the outcome this exchange added.
    EXPECT_TRUE(client_->PumpUntil(before + 1, std::chrono::milliseconds(timeoutMs) + std::chrono::seconds(10)));
    return client_->Outcomes().back();
  }

  FakeCamera camera_;
  std::shared_ptr<TestClient> client_ = std::make_shared<TestClient>(NewMutex());
};

// Wraps arbitrary inner markup in env:Fault inside the camera's envelope. This builds faults that
// Fault12 and Fault11 cannot, such as one with both texts or one with no text.
std::string WithFault(const std::string& inner) { return FakeCamera::Envelope("<env:Fault>" + inner + "</env:Fault>"); }

// The table fixes the error text for each failing reply. A fault's reason wins and is trimmed of
// surrounding whitespace, and SOAP 1.2 Reason beats a 1.1 faultstring. A fault without text falls
// back to "HTTP error <code>:" plus the body. An empty error body gives the bare "HTTP error
// <code>". A 200 reply that does not parse gives "Invalid xml", followed by the body when there is
// one.
TEST_F(ReplyTest, ErrorTextsOfFailedReplies) {
  struct Case {
    const char* name;
    CameraReply reply;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"soap 1.2 fault", FakeCamera::Fault12("Action not supported", 500), "Action not supported"},
      {"soap 1.2 fault 400", FakeCamera::Fault12("Sender not Authorized", 400), "Sender not Authorized"},
      {"soap 1.1 fault", FakeCamera::Fault11("Method not implemented", 500), "Method not implemented"},
      {"indented reason", FakeCamera::Fault12("\n      fault reason\n   ", 500), "fault reason"},
      {"indented faultstring", FakeCamera::Fault11("\r\n\tfault string ", 500), "fault string"},
      {"both texts",
       FakeCamera::HttpError(500,
                             WithFault("<faultstring>old</faultstring><env:Reason><env:Text>new"
                                       "</env:Text></env:Reason>"),
                             "application/soap+xml"),
       "new"},
      {"fault without text", FakeCamera::HttpError(503, WithFault("<env:Code/>"), "application/soap+xml"),
       "HTTP error 503:\n" + WithFault("<env:Code/>")},
      {"html 404", FakeCamera::HttpError(404, "<html><body>Not Found</body></html>"),
       "HTTP error 404:\n<html><body>Not Found</body></html>"},
      {"empty 401", FakeCamera::HttpError(401, ""), "HTTP error 401"},
      {"empty 200", FakeCamera::Text(""), "Invalid xml"},
      {"not xml 200", FakeCamera::Text("this is <not xml"), "Invalid xml:\nthis is <not xml"},
      {"multipart without boundary",
       [] {
         // The content type claims multipart but has no boundary parameter, so the SOAP body
         // inside cannot be reached and the reply counts as invalid XML.
         CameraReply r = FakeCamera::Fault12("ignored", 500);
         r.contentType = "multipart/related; type=\"application/xop+xml\"";
         return r;
       }(),
       "Invalid xml"},
      {"multipart without soap part",
       [] {
         // The only part's Content-ID is not the root part's, so there is no envelope to parse.
         CameraReply r = FakeCamera::Mtom("x", {});
         r.body = "--MIMEBoundary_fakecam_4f2a\r\nContent-ID: <x>\r\n\r\nabc\r\n--MIMEBoundary_fakecam_4f2a--\r\n";
         return r;
       }(),
       "Invalid xml"},
  };
  // All cases go through the same client one after another; SCOPED_TRACE names the case that
  // failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Exchange(c.reply);
    EXPECT_FALSE(outcome.response);
    EXPECT_EQ(outcome.error, c.expected);
  }
}

// The HTTP status decides: a well-formed fault in a 200 reply is delivered as a response with the
// fault document, not as an error.
TEST_F(ReplyTest, FaultWithSuccessStatusIsAResponse) {
  const Outcome outcome = Exchange(FakeCamera::Fault12("odd camera", 200));
  EXPECT_TRUE(outcome.response) << outcome.error;
  EXPECT_THAT(outcome.document, HasSubstr("odd camera"));
}

TEST_F(ReplyTest, MtomReplyDeliversEnvelopeAndAttachments) {
  const std::string envelope = FakeCamera::Envelope(
      "<tds:GetSystemLogResponse><tds:SystemLog><tt:Binary><xop:Include "
      "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:log@cam\"/></tt:Binary>"
      "</tds:SystemLog></tds:GetSystemLogResponse>");
  // The length 9 must be given because the data holds a NUL byte. The CRLFCRLF inside it looks
  // like the end of a part's headers, so the splitter must not cut there.
  const std::string binary("\x00\xff\r\n\r\nlog", 9);
  // Both the quoted and the unquoted form of the boundary parameter must be understood.
  for (bool quoted : {true, false}) {
    SCOPED_TRACE(quoted);
    const Outcome outcome =
        Exchange(FakeCamera::Mtom(envelope, {{"log@cam", binary}, {"second@cam", "2"}}, "bnd_7Zq", quoted));
    ASSERT_TRUE(outcome.response) << outcome.error;
    EXPECT_THAT(outcome.document, HasSubstr("GetSystemLogResponse"));
    // Every part besides the root is delivered, keyed by its Content-ID. This includes
    // "second@cam", which the envelope never references.
    ASSERT_EQ(outcome.attachments.size(), 2u);
    EXPECT_EQ(outcome.attachments.at("log@cam"), onvif::ByteVector(binary.begin(), binary.end()));
    EXPECT_EQ(outcome.attachments.at("second@cam"), onvif::ByteVector{'2'});
  }
}

// A hundred nested elements inside Envelope and Body reach depth 102, past the limit of 64.
TEST_F(ReplyTest, DeeplyNestedReplyIsRefused) {
  std::string nested;
  for (int i = 0; i < 100; ++i) nested += "<tt:N>";
  for (int i = 0; i < 100; ++i) nested += "</tt:N>";
  const Outcome deep = Exchange(FakeCamera::Soap(nested));
  EXPECT_EQ(deep.error, "Invalid xml: elements nested deeper than 64 levels");

  std::string shallow;  // Envelope, Body and 62 levels: exactly at the limit
  for (int i = 0; i < 62; ++i) shallow += "<tt:N>";
  for (int i = 0; i < 62; ++i) shallow += "</tt:N>";
  EXPECT_TRUE(Exchange(FakeCamera::Soap(shallow)).response);
}

TEST_F(ReplyTest, RepliesOfTooManyNodesAreRefused) {
  // Envelope, Body and the envelope's four declarations count too: the limit exactly is accepted, one
  // more node of any kind is not. Texts split by processing instructions are nodes each, and markup
  // past twice the limit is refused before it is parsed.
  std::string at_limit;
  // The loop runs kMaxReplyNodes − 6 times. With Envelope, Body and the four declarations, that
  // makes exactly kMaxReplyNodes nodes.
  for (std::size_t i = 0; i + 6 < onvif::kMaxReplyNodes; ++i) at_limit += "<tt:Profiles/>";
  EXPECT_TRUE(Exchange(FakeCamera::Soap(at_limit)).response);
  std::string texts;
  // The loop gives kMaxReplyNodes − 7 text nodes. Adding the Profiles element and the six fixed
  // nodes reaches exactly the limit, so the instructions between the texts add no node of their
  // own.
  for (std::size_t i = 0; i + 7 < onvif::kMaxReplyNodes; ++i) texts += "x<?p?>";
  EXPECT_TRUE(Exchange(FakeCamera::Soap("<tt:Profiles>" + texts + "</tt:Profiles>")).response);
  std::string markup;
  // This is 2·kMaxReplyNodes + 1 instructions with no text between them. Parsed, they would add no
  // nodes, so only the check on the raw markup can refuse this reply.
  for (std::size_t i = 0; i <= 2 * onvif::kMaxReplyNodes; ++i) markup += "<?p?>";
  const std::string one_profile = "<tt:Profiles/>";
  // The four refused cases are, in order: one element too many; one element swapped for one with
  // an attribute, which counts as a node; one text node too many; and markup past twice the limit.
  for (const std::string& over : {at_limit + one_profile, at_limit.substr(one_profile.size()) + "<tt:Profiles a=''/>",
                                  "<tt:Profiles>" + texts + "x<?p?>x</tt:Profiles>", markup}) {
    const Outcome outcome = Exchange(FakeCamera::Soap(over));
    EXPECT_FALSE(outcome.response);
    EXPECT_EQ(outcome.error, "Reply holds more than 100000 nodes");
  }
}

TEST(HttpErrorMessageTest, ErrorBodiesAreParsedWithinTheReplyLimits) {
  const std::string fault =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault><env:Reason>"
      "<env:Text>Busy</env:Text></env:Reason></env:Fault>";
  // A fault body within the limits yields just its reason text.
  EXPECT_EQ(onvif::HttpErrorMessage(500, fault + "</env:Body></env:Envelope>"), "Busy");
  // Past the node limit the body is not parsed (a parsed document costs about ten times its markup):
  // the error shows it as text.
  std::string over = fault;
  // kMaxReplyNodes + 1 text nodes push the body one past the node limit.
  for (std::size_t i = 0; i <= onvif::kMaxReplyNodes; ++i) over += "x<?p?>";
  over += "</env:Body></env:Envelope>";
  // The refused body comes back verbatim after the status line, the same as a body that holds no
  // fault text.
  EXPECT_EQ(onvif::HttpErrorMessage(500, over), "HTTP error 500:\n" + over);
}

TEST_F(ReplyTest, OversizedReplyIsCutOff) {
  // The body is 1024 bytes over kMaxReplyBytes, so the limit is passed only late in the transfer.
  CameraReply huge = FakeCamera::Text(std::string(onvif::kMaxReplyBytes + 1024, 'x'));
  // Moving 64 MiB takes a while under the sanitizers on a busy machine: no timeout must come first.
  const Outcome outcome = Exchange(std::move(huge), 120000);
  EXPECT_EQ(outcome.error, "Reply larger than 64 MiB");
}

// A status line whose code is not a number gives some error. The exact text of that error is not
// pinned.
TEST_F(ReplyTest, BrokenHttpAndRefusedConnectionsAreErrors) {
  CameraReply garbage;
  garbage.raw = "HTTP/1.1 abc\r\n\r\n";
  EXPECT_FALSE(Exchange(garbage).error.empty());

  CameraReply cut;
  // The reply promises 100 bytes of body but sends fewer before closing, so a short body must end
  // in an error, not a truncated response.
  cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<env:Envelope";
  EXPECT_FALSE(Exchange(cut).error.empty());

  const std::size_t before = client_->Count();
  // Nothing listens on port 1 of the loopback, so the connection is refused. The error still
  // arrives as an outcome, not as a null handle.
  ASSERT_NE(client_->Send("http://127.0.0.1:1/onvif"), nullptr);
  ASSERT_TRUE(client_->PumpUntil(before + 1));
  EXPECT_EQ(client_->Outcomes().back().error, "Couldn't connect to server");
}

TEST_F(ReplyTest, AHandlerThatThrowsDoesNotStopDelivery) {
  // Whatever it throws, the request still ends: with an error that says so.
  struct Throwing : TestClient {
    using TestClient::TestClient;
    void HandleResponse(std::int32_t, onvif::RequestHandle, const boost::asio::ip::address&, std::int64_t,
                        const pugi::xml_document&, const onvif::AttachmentMap&) override {
      // The first call throws a std::exception with a message and the second throws
      // std::bad_alloc. The errors below show that what() is carried into the text in both cases.
      if (++calls == 1) throw std::runtime_error("user code");
      throw std::bad_alloc();
    }
    int calls = 0;
  };
  auto client = std::make_shared<Throwing>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), camera_.Url(), "u", "p", 0, false, false), 0);
  ASSERT_NE(client->Send(camera_.Url()), nullptr);
  ASSERT_NE(client->Send(camera_.Url()), nullptr);
  // The client's own Update is pumped until both handlers have run, with a ten-second bound.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (client->calls < 2 && std::chrono::steady_clock::now() < end) {
    // Update still returns 0 when a handler throws, so one bad handler does not stop the client.
    EXPECT_EQ(client->Update(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(client->calls, 2);
  // Both requests are finished and none is left in flight after their handlers threw.
  EXPECT_EQ(client->InFlight(), 0u);
  const std::vector<Outcome> outcomes = client->Outcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].error, "Reply not handled: user code");
  EXPECT_EQ(outcomes[1].error, "Reply not handled: std::bad_alloc");
}

// The cases fix the edge rules. A leading delimiter gives an empty first piece, but a trailing one
// adds no empty last piece. Consecutive delimiters give an empty piece between them. An empty
// delimiter returns the input whole. An empty input gives no pieces, unless the delimiter is empty
// too, which gives one empty piece. A partial delimiter at the end stays in the piece.
TEST(SplitBytes, CutsAtEveryDelimiter) {
  auto bytes = [](const std::string& s) { return onvif::ByteVector(s.begin(), s.end()); };
  struct Case {
    std::string input;
    std::string delimiter;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"AxyBxy", "xy", {"A", "B"}},
      {"xyA", "xy", {"", "A"}},
      {"AB", "", {"AB"}},
      {"Axy", "xy", {"A"}},
      {"", "xy", {}},
      {"xyAxy", "xy", {"", "A"}},
      {"AxyxyB", "xy", {"A", "", "B"}},
      {"Ax", "xy", {"Ax"}},
      {"", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " / " + c.delimiter);
    std::vector<onvif::ByteVector> expected;
    for (const auto& p : c.pieces) expected.push_back(bytes(p));
    EXPECT_EQ(onvif::SplitBytes(bytes(c.input), bytes(c.delimiter)), expected);
  }
}

}  // namespace
}  // namespace onvif_test
