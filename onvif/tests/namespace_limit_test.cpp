// The reply limit on namespace names: a name of the limit's length is read wherever a reply declares
// it, one character more refuses the reply (or, in an HTTP error body, leaves the body unparsed), and
// a refused request completes once with the limit's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using testing_support::FakeCamera;

constexpr const char* kRefused = "Reply holds a namespace name longer than 256 characters";

// A namespace name of `length` characters that looks like one.
std::string Name(std::size_t length) {
  std::string name = "urn:";
  name.resize(length, 'n');
  return name;
}

std::string Envelope(const std::string& declarations, const std::string& body) {
  return "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" "
         "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"" +
         declarations + "><env:Body>" + body + "</env:Body></env:Envelope>";
}

std::string Fault(const std::string& declarations) {
  return Envelope(declarations, "<env:Fault><env:Reason><env:Text>Busy</env:Text></env:Reason></env:Fault>");
}

TEST(NamespaceLimitTest, NamesOfTheLimitAreReadOneMoreIsRefused) {
  ASSERT_EQ(onvif::kMaxReplyNamespaceLength, 256u);
  struct Case {
    const char* name;
    // The reply's status and body with a namespace name of the given length.
    long status;
    std::string (*body)(std::size_t length);
    const char* admitted;  // the error text at the limit ("" for a reply read as a success)
  };
  const std::vector<Case> cases = {
      {"prefixed, on the envelope", 200,
       [](std::size_t n) { return Envelope(" xmlns:x=\"" + Name(n) + "\"", "<tev:PullMessagesResponse/>"); }, ""},
      {"default, on the envelope", 200,
       [](std::size_t n) { return Envelope(" xmlns=\"" + Name(n) + "\"", "<tev:PullMessagesResponse/>"); }, ""},
      {"prefixed, deep inside a message", 200,
       [](std::size_t n) {
         return Envelope("",
                         "<tev:PullMessagesResponse><wsnt:NotificationMessage><wsnt:Message><m:Message "
                         "xmlns:a=\"urn:a\" xmlns:m=\"" +
                             Name(n) +
                             "\"><m:Data><m:SimpleItem Name=\"State\" Value=\"true\"/></m:Data></m:Message>"
                             "</wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>");
       },
       ""},
      {"default, deep inside a message", 200,
       [](std::size_t n) {
         return Envelope("", "<tev:PullMessagesResponse><wsnt:NotificationMessage><wsnt:Message><Message xmlns=\"" +
                                 Name(n) + "\"/></wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>");
       },
       ""},
      // The name is measured as read, its entities resolved: 256 ampersands take 1,280 bytes of markup.
      {"written with entities", 200,
       [](std::size_t n) {
         std::string name;
         for (std::size_t i = 0; i < n; ++i) name += "&amp;";
         return Envelope(" xmlns:x=\"" + name + "\"", "<tev:PullMessagesResponse/>");
       },
       ""},
      // An error body past a limit is not parsed: the error shows it as text, as for the node limit.
      {"in an HTTP error body", 500, [](std::size_t n) { return Fault(" xmlns:x=\"" + Name(n) + "\""); }, "Busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pugi::xml_document document;
    const std::string at_limit = c.body(onvif::kMaxReplyNamespaceLength);
    EXPECT_EQ(onvif::ReplyDocument(c.status, at_limit, document), c.admitted);

    pugi::xml_document refused;
    const std::string over = c.body(onvif::kMaxReplyNamespaceLength + 1);
    const std::string expected = c.status == 200 ? std::string(kRefused) : "HTTP error 500:\n" + over;
    EXPECT_EQ(onvif::ReplyDocument(c.status, over, refused), expected);
    EXPECT_FALSE(refused.first_child());  // nothing of a refused reply is kept
  }
}

// Through the client core and a camera on loopback: the request ends once, with the limit's text.
TEST(NamespaceLimitTest, ARefusedReplyCompletesItsRequestOnceWithTheLimitsText) {
  FakeCamera camera;
  ASSERT_EQ(camera.Start(), "");
  const auto client = std::make_shared<TestClient>(NewMutex());
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), camera.Url(), "u", "p", 0, false, false), 0);
  for (const std::size_t length : {onvif::kMaxReplyNamespaceLength + 1, onvif::kMaxReplyNamespaceLength}) {
    SCOPED_TRACE(length);
    camera.QueueReply(FakeCamera::Text(Envelope(" xmlns:x=\"" + Name(length) + "\"", "<x:R/>")));
    const std::size_t before = client->Count();
    ASSERT_NE(client->Send(camera.Url()), nullptr);
    ASSERT_TRUE(client->PumpUntil(before + 1));
    EXPECT_FALSE(client->PumpUntil(before + 2, std::chrono::milliseconds(200)));  // nothing more for it
    const Outcome outcome = client->Outcomes().back();
    EXPECT_EQ(outcome.response, length == onvif::kMaxReplyNamespaceLength);
    EXPECT_EQ(outcome.error, outcome.response ? "" : kRefused);
  }
}

}  // namespace
}  // namespace onvif_test
