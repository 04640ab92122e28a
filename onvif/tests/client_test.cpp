// The ONVIF client core against the fake camera: request building (envelope, headers, WS-Security,
// WS-Addressing, MTOM), the concurrency limit and queue, teardown, polling and the client thread.
#include <atomic>
#include <future>
#include <regex>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <pugixml.hpp>

#include "onvif/client_thread.hpp"
#include "onvif/tests/test_client.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::CameraReply;
using testing_support::CameraRequest;
using testing_support::FakeCamera;
using testing_support::WsseCheck;

// The password holds the characters that XML and shell quoting treat specially, so the digest
// check below passes it to openssl through a file instead of a command line.
constexpr const char* kUser = "operator";
constexpr const char* kPassword = "pa<ss>&\"word";

// A global environment runs onvif::Init once before every test in the binary and onvif::Destroy
// once after all of them.
class LibCurl : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(onvif::Init(), 0); }
  void TearDown() override { onvif::Destroy(); }
};
// Registration happens during static initialisation; gtest takes ownership of the environment.
const auto* const kLibCurl = ::testing::AddGlobalTestEnvironment(new LibCurl);

// Returns the text from the first "<name" tag up to the next "</name>", or an empty string when
// the tag is absent. Nesting and self-closing tags are not handled, which is enough for the flat
// header elements read here.
std::string ElementText(const std::string& xml, const std::string& name) {
  const std::size_t open = xml.find("<" + name);
  if (open == std::string::npos) return {};
  const std::size_t start = xml.find('>', open) + 1;
  return xml.substr(start, xml.find("</" + name + ">", start) - start);
}

// The camera is created per test by StartCamera so each test can choose its options. The client
// exists from construction but stays uninitialised until InitClient.
class ClientTest : public ::testing::Test {
 protected:
  void StartCamera(FakeCamera::Options options = {}) {
    // Options without a user name get the default credentials. A test that sets its own user name
    // keeps its own password as well.
    if (options.username.empty()) {
      options.username = kUser;
      options.password = kPassword;
    }
    // Assigning a new camera destroys the one from an earlier round, so loops can call StartCamera
    // again.
    camera_ = std::make_unique<FakeCamera>(options);
    ASSERT_EQ(camera_->Start(), "");
  }
  void InitClient(std::int32_t maxConcurrent = 0, bool noWsSecurity = false, bool connectionClose = false,
                  std::optional<std::int64_t> offset = std::nullopt, const std::string& user = kUser) {
    // The client always uses kPassword; only the user name varies. This lets a test send an empty
    // user name to switch WS-Security off.
    ASSERT_EQ(client_->Init(offset, sock::ProxyParams(), camera_->Url(), user, kPassword, maxConcurrent, noWsSecurity,
                            connectionClose),
              0);
  }

  std::unique_ptr<FakeCamera> camera_;
  std::shared_ptr<TestClient> client_ = std::make_shared<TestClient>(NewMutex());
};

// Before a successful Init, Update returns 1 and Send returns null. An Init with an empty URL
// fails with 1 and leaves the client uninitialised. A repeated Destroy does nothing harmful, and
// no outcome is ever recorded.
TEST_F(ClientTest, UninitialisedClientRefusesEverything) {
  EXPECT_EQ(client_->Update(), 1);
  EXPECT_EQ(client_->Send("http://127.0.0.1:1/"), nullptr);
  EXPECT_EQ(client_->Init(std::nullopt, sock::ProxyParams(), "", kUser, kPassword, 0, false, false), 1);
  EXPECT_EQ(client_->Update(), 1);
  client_->Destroy();
  client_->Destroy();
  EXPECT_EQ(client_->Count(), 0u);
}

// An offset passed to Init replaces the current one. A nullopt offset keeps the value set before
// Init, and Destroy keeps it too. The address is empty after Destroy.
TEST_F(ClientTest, TimeOffsetComesFromInitOrSurvivesIt) {
  StartCamera();
  InitClient(0, false, false, 1234);
  EXPECT_EQ(client_->TimeOffset(), 1234);
  client_->Destroy();
  client_->SetTimeOffset(-500);
  InitClient();
  EXPECT_EQ(client_->TimeOffset(), -500);
  client_->Destroy();
  EXPECT_EQ(client_->TimeOffset(), -500);
  EXPECT_EQ(client_->Address(), "");
}

TEST_F(ClientTest, PlainRequestCarriesTheHeaderLinesInOrderAndIsAnswered) {
  // Both runs use a fresh camera and client, so Requests().at(0) and Outcomes().at(0) always refer
  // to this run's single exchange.
  for (bool connection_close : {false, true}) {
    SCOPED_TRACE(connection_close);
    StartCamera();
    InitClient(0, false, connection_close);
    onvif::RequestHandle handle = client_->Send(camera_->Url(), 7);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(client_->PumpUntil(1));
    const Outcome outcome = client_->Outcomes().at(0);
    EXPECT_TRUE(outcome.response) << outcome.error;
    EXPECT_EQ(outcome.handle, handle);
    EXPECT_EQ(outcome.operation, 7);
    EXPECT_EQ(outcome.localAddress, "127.0.0.1");
    EXPECT_THAT(outcome.document, HasSubstr("Envelope"));

    // Only the headers the client itself chooses are compared, in the order they arrived. Expect
    // is in the filter so that its absence is checked. Connection: Close appears only when
    // connectionClose was passed to Init.
    const CameraRequest request = camera_->Requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/onvif/device_service");
    std::vector<std::string> ours;
    for (const auto& [name, value] : request.headers) {
      if (name == "Content-Type" || name == "Accept" || name == "Connection" || name == "Expect") {
        ours.push_back(absl::StrCat(name, ": ", value));
      }
    }
    std::vector<std::string> expected = {
        "Content-Type: application/soap+xml; charset=utf-8; action=\"" + std::string(TestClient::kAction) + "\"",
        "Accept: */*"};
    if (connection_close) expected.push_back("Connection: Close");
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(request.wsse, WsseCheck::kValid) << request.wsseDetail;
    // The client is destroyed and replaced so the next round's Init starts from scratch.
    client_->Destroy();
    client_ = std::make_shared<TestClient>(NewMutex());
  }
}

TEST_F(ClientTest, EnvelopeWithoutHeaderBlocksIsOpeningTagBodyAndClose) {
  // With neither authentication nor addressing and no reference parameters, the envelope is the
  // namespace-declaring opening tag, the body as given and the closing tag.
  const std::string envelope = client_->BuildEnvelope(false, false, "act", {}, "", "<s:Body/>");
  EXPECT_THAT(envelope, StartsWith("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                   "xmlns:a=\"http://www.w3.org/2005/08/addressing\" "
                                   "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
                                   "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
                                   "xmlns:media=\"http://www.onvif.org/ver10/media/wsdl\" "
                                   "xmlns:deviceio=\"http://www.onvif.org/ver10/deviceIO/wsdl\" "
                                   "xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" "
                                   "xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\" "
                                   "xmlns:ptz=\"http://www.onvif.org/ver20/ptz/wsdl\" "
                                   "xmlns:trc=\"http://www.onvif.org/ver10/recording/wsdl\" "
                                   "xmlns:trv=\"http://www.onvif.org/ver10/receiver/wsdl\" "
                                   "xmlns:trp1=\"http://www.onvif.org/ver10/replay/wsdl\" "
                                   "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" "
                                   "xmlns:tns1=\"http://www.onvif.org/ver10/topics\">"));
  EXPECT_THAT(envelope, ::testing::EndsWith("><s:Body/></s:Envelope>"));
  EXPECT_EQ(envelope.find("<s:Header>"), std::string::npos);
  // Authenticate without a user name writes no Security block either.
  EXPECT_EQ(client_->BuildHeader(true, false, "act", {}, ""), "");
}

// Reference parameters echoed from a subscription declare what they inherit once, on the header,
// however many there are; where they need the header's own prefix bound elsewhere, the header's names
// take another prefix.
TEST_F(ClientTest, ReferenceParametersShareOneDeclarationOnTheHeader) {
  StartCamera();
  InitClient();
  // The long URI appears once in the expected header prefix. The Id elements in the expected text
  // carry no declaration of their own, which shows the declaration is not repeated per parameter.
  const std::string name_space = "urn:" + std::string(1000, 'n');
  // The namespace is declared on the root r, not on the Id children, so each parameter only
  // inherits it. BuildHeader is called without authentication but with addressing, the three Ids
  // as reference parameters and a To address.
  auto header = [&](const std::string& prefix) {
    pugi::xml_document document;
    std::string reply = "<r xmlns:" + prefix + "='" + name_space + "'><w>";
    for (int i = 0; i < 3; ++i) absl::StrAppend(&reply, "<", prefix, ":Id>", i, "</", prefix, ":Id>");
    EXPECT_TRUE(document.load_string((reply + "</w></r>").c_str()));
    const onvif::XmlElementValue parameters(document.document_element().first_child());
    return client_->BuildHeader(false, true, "act", parameters.children, "http://cam/sub");
  };
  // With prefix "d" nothing clashes: the inherited declaration moves onto s:Header and the
  // addressing elements keep "a".
  const std::string d = header("d");
  EXPECT_THAT(d, StartsWith("<s:Header xmlns:d=\"" + name_space + "\"><a:Action s:mustUnderstand=\"1\">act<"));
  EXPECT_THAT(d, HasSubstr("</a:ReplyTo><d:Id a:IsReferenceParameter=\"true\">0</d:Id><d:Id "
                           "a:IsReferenceParameter=\"true\">1</d:Id><d:Id a:IsReferenceParameter=\"true\">2"
                           "</d:Id><a:To s:mustUnderstand=\"1\">http://cam/sub</a:To></s:Header>"));

  // Prefix "a" is also the envelope's addressing prefix. The header therefore binds addressing to
  // "a0" and gives "a" to the parameters' namespace, and every addressing name in the header
  // switches to a0.
  const std::string a = header("a");
  EXPECT_THAT(a, StartsWith("<s:Header xmlns:a0=\"http://www.w3.org/2005/08/addressing\" xmlns:a=\"" + name_space +
                            "\"><a0:Action s:mustUnderstand=\"1\">act</a0:Action><a0:MessageID>"));
  EXPECT_THAT(a, HasSubstr("</a0:ReplyTo><a:Id a0:IsReferenceParameter=\"true\">0</a:Id><a:Id "
                           "a0:IsReferenceParameter=\"true\">1</a:Id><a:Id a0:IsReferenceParameter=\"true\">2"
                           "</a:Id><a0:To s:mustUnderstand=\"1\">http://cam/sub</a0:To></s:Header>"));
}

TEST_F(ClientTest, FullHeaderIsWellFormedSchemaValidAndItsDigestMatchesOpenssl) {
  StartCamera();
  InitClient();
  // The reference parameter carries its own xmlns attribute, which must come through unchanged
  // next to IsReferenceParameter.
  onvif::XmlElementValue reference("dom0:SubscriptionId", {{"xmlns:dom0", "http://www.example.com/subscription"}}, "7",
                                   {});
  const std::string body =
      "<s:Body><tev:PullMessages><tev:Timeout>PT5S</tev:Timeout><tev:MessageLimit>10"
      "</tev:MessageLimit></tev:PullMessages></s:Body>";
  // Authentication and addressing are both on. The To address holds an ampersand, which must be
  // escaped as &amp; in the envelope.
  ASSERT_NE(client_->Send(camera_->Url(), 3, body, 5000, {}, true, true, {reference}, "http://cam/sub?a=1&b=2"),
            nullptr);
  ASSERT_TRUE(client_->PumpUntil(1));
  const CameraRequest request = camera_->Requests().at(0);
  EXPECT_EQ(request.wsse, WsseCheck::kValid) << request.wsseDetail;
  const std::string& envelope = request.body;
  // XmllintErrors returns an empty string when the whole envelope is well-formed XML.
  EXPECT_EQ(XmllintErrors(envelope), "");

  EXPECT_THAT(envelope, HasSubstr("<s:Header><a:Action s:mustUnderstand=\"1\">" + std::string(TestClient::kAction) +
                                  "</a:Action><a:MessageID>urn:uuid:"));
  // MessageID must be a random UUID: the version nibble is 4 and the variant nibble is one of 8,
  // 9, a or b.
  EXPECT_TRUE(std::regex_search(envelope, std::regex("<a:MessageID>urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                     "[89ab][0-9a-f]{3}-[0-9a-f]{12}</a:MessageID>")));
  // The header order is fixed: Action, MessageID, anonymous ReplyTo, reference parameters, To, and
  // then Security.
  EXPECT_THAT(envelope, HasSubstr("</a:MessageID><a:ReplyTo><a:Address>http://www.w3.org/2005/08/addressing/anonymous"
                                  "</a:Address></a:ReplyTo><dom0:SubscriptionId xmlns:dom0=\"http://www.example.com/"
                                  "subscription\" a:IsReferenceParameter=\"true\">7</dom0:SubscriptionId>"
                                  "<a:To s:mustUnderstand=\"1\">http://cam/sub?a=1&amp;b=2</a:To><Security"));
  EXPECT_THAT(envelope,
              HasSubstr("<Security s:mustUnderstand=\"1\" xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-"
                        "wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>operator</Username><Password Type="
                        "\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#"
                        "PasswordDigest\">"));
  EXPECT_THAT(envelope, HasSubstr("</Password><Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/oasis-"
                                  "200401-wss-soap-message-security-1.0#Base64Binary\">"));
  EXPECT_THAT(envelope, HasSubstr("</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-"
                                  "wssecurity-utility-1.0.xsd\">"));
  EXPECT_THAT(envelope, HasSubstr("</Created></UsernameToken></Security></s:Header>" + body + "</s:Envelope>"));

  // An independent digest: openssl over nonce bytes + Created + password.
  const std::string nonce = ElementText(envelope, "Nonce");
  // The digest is checked against the Created text exactly as written in the header.
  const std::string created = ElementText(envelope, "Created");
  const std::string digest = ElementText(envelope, "Password");
  // The password and Created reach openssl through files, so their bytes are not changed by shell
  // quoting. Only the base64 nonce is inlined, which contains no quote character.
  const std::string password_file = WriteTempFile(kPassword, ".txt");
  const std::string created_file = WriteTempFile(created, ".txt");
  int status = 0;
  // PasswordDigest is Base64(SHA1(nonce bytes + Created + password)). The nonce is first decoded
  // from base64, and the three pieces are joined with no separators.
  const std::string command = "{ printf '%s' '" + nonce + "' | base64 -d; cat '" + created_file + "' '" +
                              password_file + "'; } | openssl dgst -sha1 -binary | base64";
  std::string expected = RunCommand(command, status);
  std::filesystem::remove(password_file);
  std::filesystem::remove(created_file);
  ASSERT_EQ(status, 0);
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  // The trailing newline of the base64 tool is trimmed before comparing.
  EXPECT_EQ(digest, expected);
  EXPECT_EQ(nonce.size(), 28u);  // 20 bytes

  // The offline ONVIF schemas accept the body; they must be there.
  ASSERT_TRUE(std::filesystem::exists(ValidatorPath())) << "missing " << ValidatorPath();
  const std::string path = WriteTempFile(envelope);
  // stderr is merged into the verdict so that the schema errors appear in the failure message.
  const std::string verdict = RunCommand("'" + ValidatorPath() + "' '" + path + "' 2>&1", status);
  std::filesystem::remove(path);
  EXPECT_EQ(status, 0) << verdict;
}

TEST_F(ClientTest, CreatedFollowsTheCameraClockAndIsFormattedWithMilliseconds) {
  // Building a header needs no server, so an unreachable URL is enough. The offset is 90000 ms.
  client_->Init(90000, sock::ProxyParams(), "http://127.0.0.1:1/", kUser, kPassword, 0, false, false);
  const auto before = std::chrono::system_clock::now();
  const std::string header = client_->BuildHeader(true, false, "act", {}, "");
  const std::string created = ElementText(header, "Created");
  // Created carries exactly three fractional digits and a Z suffix.
  ASSERT_TRUE(std::regex_match(created, std::regex("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z"))) << created;
  std::tm fields{};
  ASSERT_NE(strptime(created.c_str(), "%Y-%m-%dT%H:%M:%S", &fields), nullptr);
  // strptime stops before the fraction, so the milliseconds are read from position 20, just after
  // "YYYY-MM-DDTHH:MM:SS.". timegm reads the fields as UTC.
  const std::int64_t created_ms = static_cast<std::int64_t>(timegm(&fields)) * 1000 + std::stoi(created.substr(20, 3));
  const auto after = std::chrono::system_clock::now();
  const auto ms = [](std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  // Created is local time minus the offset. For example, a local time of 12:01:30.000 with offset
  // 90000 gives 12:00:00.000, so it must fall between before−90 s and after−90 s.
  EXPECT_GE(created_ms, ms(before) - 90000);
  EXPECT_LE(created_ms, ms(after) - 90000);
}

// The camera's clock is 90 s behind and it demands WS-Security. With offset 90000 the token
// matches its clock. After the offset is reset to 0, the token's Created is 90 s in the camera's
// future.
TEST_F(ClientTest, CameraWithSlowClockAcceptsTheOffsetToken) {
  FakeCamera::Options options;
  options.clockBehind = std::chrono::seconds(90);
  options.requireWsse = true;
  StartCamera(options);
  InitClient(0, false, false, 90000);
  ASSERT_NE(client_->Send(camera_->Url()), nullptr);
  client_->SetTimeOffset(0);  // the token of the next request is stale for this camera
  ASSERT_NE(client_->Send(camera_->Url()), nullptr);
  // Both requests are sent before any pumping, yet the first still carries a valid token. Its
  // token must therefore have been fixed before SetTimeOffset ran.
  ASSERT_TRUE(client_->PumpUntil(2));
  auto requests = camera_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Arrival order can vary, so the requests are sorted by their check. This expects kValid to sort
  // before kBadCreated.
  std::sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) { return a.wsse < b.wsse; });
  EXPECT_EQ(requests[0].wsse, WsseCheck::kValid);
  EXPECT_EQ(requests[1].wsse, WsseCheck::kBadCreated);
  int faults = 0;
  // Exactly one outcome, the stale token's, is the camera's authorisation fault.
  for (const Outcome& o : client_->Outcomes()) faults += o.error == "Sender not Authorized";
  EXPECT_EQ(faults, 1);
}

TEST_F(ClientTest, NoSecurityBlockWhenSwitchedOffOrWithoutUserName) {
  // WS-Security switched off with a user name, and switched on with an empty user name, must both
  // leave out the Security block.
  for (const auto& [noWsSecurity, user] : {std::pair<bool, std::string>{true, kUser}, {false, ""}}) {
    StartCamera();
    InitClient(0, noWsSecurity, false, std::nullopt, user);
    ASSERT_NE(client_->Send(camera_->Url()), nullptr);
    ASSERT_TRUE(client_->PumpUntil(1));
    const CameraRequest request = camera_->Requests().at(0);
    EXPECT_EQ(request.wsse, WsseCheck::kAbsent);
    EXPECT_EQ(request.body.find("Security"), std::string::npos);
    client_->Destroy();
    client_ = std::make_shared<TestClient>(NewMutex());
  }
}

TEST_F(ClientTest, MessageIdsAndNoncesAreNeverReused) {
  StartCamera();
  InitClient();
  std::set<std::string> ids, nonces;
  for (int i = 0; i < 20; ++i) {
    // Headers with authentication and addressing are built twenty times in a row. Every MessageID
    // and every nonce must differ, so both sets reach 20.
    const std::string header = client_->BuildHeader(true, true, "act", {}, "");
    ids.insert(ElementText(header, "a:MessageID"));
    nonces.insert(ElementText(header, "Nonce"));
  }
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(nonces.size(), 20u);
}

TEST_F(ClientTest, AttachmentsGoOutAsAnMtomMessage) {
  StartCamera();
  InitClient();
  // The data holds a NUL, a CRLF followed by "--data" that looks like a boundary line, and 0xff.
  // The length 16 must be explicit.
  const std::string backup("\x00\x01binary\r\n--data\xff", 16);
  // One attachment is empty, so a part with a zero-length body must still be written.
  onvif::AttachmentMap attachments{{"b@backup", onvif::ByteVector(backup.begin(), backup.end())},
                                   {"a@empty", onvif::ByteVector()}};
  const std::string body =
      "<s:Body><tds:RestoreSystem><tds:BackupFiles><tt:Name>cfg</tt:Name><tt:Data><xop:Include "
      "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:b@backup\"/></tt:Data>"
      "</tds:BackupFiles></tds:RestoreSystem></s:Body>";
  ASSERT_NE(client_->Send(camera_->Url(), 2, body, 5000, attachments), nullptr);
  ASSERT_TRUE(client_->PumpUntil(1));
  EXPECT_TRUE(client_->Outcomes().at(0).response);
  const CameraRequest request = camera_->Requests().at(0);

  std::smatch match;
  const std::string content_type = request.Header("Content-Type");
  // The boundary is 40 alphanumerics. The start parameter names the root part and the action
  // parameter repeats the SOAP action.
  ASSERT_TRUE(std::regex_match(
      content_type, match,
      std::regex(
          "multipart/related; type=\"application/xop\\+xml\"; start=\"<soap@soap>\"; boundary=\"([A-Za-z0-9]{40})"
          "\"; start-info=\"application/soap\\+xml\"; action=\"([^\"]+)\"")))
      << content_type;
  EXPECT_EQ(match[2].str(), TestClient::kAction);
  const std::string boundary = match[1].str();
  // The length header must equal the whole multipart body, attachments included.
  EXPECT_EQ(request.Header("Content-length"), std::to_string(request.body.size()));

  const std::string& m = request.body;
  // The message opens with CRLF and the first boundary, and then the root part's headers before
  // the envelope.
  const std::string root_headers = "\r\n--" + boundary +
                                   "\r\nContent-ID: <soap@soap>\r\nContent-Type: application/xop+xml; charset=UTF-8; "
                                   "type=\"application/soap+xml\"\r\n\r\n<s:Envelope";
  ASSERT_THAT(m, StartsWith(root_headers));
  const std::size_t envelope_end = m.find("</s:Envelope>") + std::string("</s:Envelope>").size();
  // The envelope runs from just after the root headers to the end of the first closing Envelope
  // tag. It is cut out and checked as XML on its own.
  const std::string envelope = m.substr(root_headers.size() - std::string("<s:Envelope").size(),
                                        envelope_end - root_headers.size() + std::string("<s:Envelope").size());
  EXPECT_EQ(XmllintErrors(envelope), "");
  const std::string part = "\r\nContent-Transfer-Encoding: binary\r\nContent-Type: application/octet-stream\r\n\r\n";
  // After the envelope, the parts follow with a@empty first. Each has its Content-ID, binary
  // transfer encoding and octet-stream type, and then the raw bytes. The closing boundary ends in
  // "--" and a CRLF.
  EXPECT_EQ(m.substr(envelope_end), "\r\n--" + boundary + "\r\nContent-ID: <a@empty>" + part + "\r\n--" + boundary +
                                        "\r\nContent-ID: <b@backup>" + part + backup + "\r\n--" + boundary + "--\r\n");
}

TEST_F(ClientTest, ConcurrencyLimitQueuesAndStartsInOrder) {
  StartCamera();
  std::atomic<int> served{0};
  camera_->SetHandler([&](const CameraRequest& request) {
    ++served;
    return FakeCamera::Soap("<tds:Echo>" + request.Header("Content-Type").substr(0, 0) + "</tds:Echo>");
  });
  // With a limit of 1, only the first of three sends starts at once and the other two wait in the
  // queue.
  InitClient(1);
  onvif::RequestHandle handles[3];
  for (int i = 0; i < 3; ++i) handles[i] = client_->Send(camera_->Url(), i);
  for (auto* handle : handles) ASSERT_NE(handle, nullptr);
  EXPECT_EQ(client_->Active(), 1);
  EXPECT_EQ(client_->Queued(), 2u);
  // Queued requests start in the order they were sent, so the outcomes match the handles and
  // operation numbers one to one.
  ASSERT_TRUE(client_->PumpUntil(3));
  const auto outcomes = client_->Outcomes();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(outcomes[i].handle, handles[i]);
    EXPECT_EQ(outcomes[i].operation, i);
    EXPECT_TRUE(outcomes[i].response) << outcomes[i].error;
  }
  EXPECT_EQ(served.load(), 3);

  // Limit 2: the third waits while two are in flight.
  client_->Destroy();
  // With a limit of 2, two silent replies hold both slots until their 400 ms timeouts expire. The
  // third request waits in the queue until one of them frees a slot.
  InitClient(2);
  camera_->QueueReply(FakeCamera::Silence());
  camera_->QueueReply(FakeCamera::Silence());
  client_->Send(camera_->Url(), 10, TestClient::kBody, 400);
  client_->Send(camera_->Url(), 11, TestClient::kBody, 400);
  ASSERT_NE(client_->Send(camera_->Url(), 12), nullptr);
  EXPECT_EQ(client_->Active(), 2);
  EXPECT_EQ(client_->Queued(), 1u);
  // Outcomes survive Destroy and Init, so the three from the first half count. Six means all three
  // new requests have ended.
  ASSERT_TRUE(client_->PumpUntil(6));
  // Request 12 starts only after a timeout, so it ends last and is still answered normally.
  EXPECT_EQ(client_->Outcomes().back().operation, 12);
  EXPECT_TRUE(client_->Outcomes().back().response);
}

TEST_F(ClientTest, DestroyDropsQueuedAndInFlightRequestsWithoutDelivering) {
  StartCamera();
  // Every reply is silent, so nothing completes before Destroy.
  camera_->SetHandler([](const CameraRequest&) { return FakeCamera::Silence(); });
  InitClient(1);
  for (int i = 0; i < 3; ++i) ASSERT_NE(client_->Send(camera_->Url(), i), nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop waits until the single permitted request has reached the camera. Destroy then meets
  // one request in flight and two queued.
  while (camera_->RequestCount() < 1 && std::chrono::steady_clock::now() < end) {
    client_->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(camera_->RequestCount(), 1u);
  client_->Destroy();
  EXPECT_EQ(client_->Count(), 0u);
  // All three requests count as cancelled and none is delivered. Destroy also resets the counters
  // and the limit to 0.
  EXPECT_EQ(client_->Cancelled(), 3);
  EXPECT_EQ(client_->Active(), 0);
  EXPECT_EQ(client_->MaxConcurrent(), 0);
  EXPECT_EQ(client_->Queued(), 0u);
  EXPECT_EQ(client_->InFlight(), 0u);
}

TEST_F(ClientTest, LatencySignalCarriesTheHandlersLatency) {
  StartCamera();
  InitClient();
  std::vector<std::int64_t> signalled;
  client_->latencySignal_.connect(
      [&](const boost::posix_time::time_duration& latency) { signalled.push_back(latency.total_milliseconds()); });
  // The camera holds each reply for 30 ms, so the latency must be at least that.
  camera_->SetHandler([](const CameraRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return FakeCamera::Soap("");
  });
  ASSERT_NE(client_->Send(camera_->Url()), nullptr);
  ASSERT_TRUE(client_->PumpUntil(1));
  ASSERT_EQ(signalled.size(), 1u);
  // The signalled latency equals the one recorded in the outcome.
  EXPECT_EQ(signalled[0], client_->Outcomes()[0].latencyMs);
  EXPECT_GE(signalled[0], 30);
  client_->Destroy();
  // Destroy disconnects every slot from the latency signal.
  EXPECT_TRUE(client_->latencySignal_.empty());
}

TEST_F(ClientTest, OnlyHttpAndHttpsAreSpoken) {
  StartCamera();
  InitClient();
  const std::string path = WriteTempFile("<secret/>");
  for (const std::string& url :
       {"file://" + path, std::string("ftp://127.0.0.1:1/x"), std::string("gopher://127.0.0.1:1/")}) {
    // Send accepts any URL. The refusal arrives later as an outcome with "Unsupported protocol".
    ASSERT_NE(client_->Send(url), nullptr);
  }
  ASSERT_TRUE(client_->PumpUntil(3));
  for (const Outcome& o : client_->Outcomes()) EXPECT_EQ(o.error, "Unsupported protocol");
  std::filesystem::remove(path);
}

TEST_F(ClientTest, HttpDigestAuthenticationIsAnsweredAndBasicIsNeverSentOverHttp) {
  FakeCamera::Options options;
  options.httpAuth = FakeCamera::HttpAuth::kDigest;
  StartCamera(options);
  InitClient();
  ASSERT_NE(client_->Send(camera_->Url()), nullptr);
  ASSERT_TRUE(client_->PumpUntil(1));
  EXPECT_TRUE(client_->Outcomes()[0].response) << client_->Outcomes()[0].error;
  auto requests = camera_->Requests();
  // Digest costs two requests: the first is challenged, and the second answers with a Digest
  // Authorization header while still carrying a valid WS-Security token.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].challenged);
  EXPECT_FALSE(requests[1].challenged);
  EXPECT_THAT(requests[1].Header("Authorization"), StartsWith("Digest "));
  EXPECT_EQ(requests[1].wsse, WsseCheck::kValid);

  client_->Destroy();
  client_ = std::make_shared<TestClient>(NewMutex());
  // A camera that offers only Basic over plain HTTP gets no Authorization header at all. The
  // request ends with the empty 401 as its error.
  options.httpAuth = FakeCamera::HttpAuth::kBasicOnly;
  StartCamera(options);
  InitClient();
  ASSERT_NE(client_->Send(camera_->Url()), nullptr);
  ASSERT_TRUE(client_->PumpUntil(1));
  EXPECT_EQ(client_->Outcomes()[0].error, "HTTP error 401");
  for (const CameraRequest& request : camera_->Requests()) EXPECT_FALSE(request.HasHeader("Authorization"));
}

TEST_F(ClientTest, SilentCameraEndsInATimeout) {
  StartCamera();
  camera_->QueueReply(FakeCamera::Silence());
  InitClient();
  // The transfer timeout is 300 ms. The latency is checked against 250 ms, leaving some slack for
  // timer granularity.
  ASSERT_NE(client_->Send(camera_->Url(), 1, TestClient::kBody, 300), nullptr);
  ASSERT_TRUE(client_->PumpUntil(1, std::chrono::seconds(5)));
  EXPECT_THAT(client_->Outcomes()[0].error, HasSubstr("Timeout"));
  EXPECT_GE(client_->Outcomes()[0].latencyMs, 250);
}

TEST_F(ClientTest, PollTimerDeliversWithoutUpdateCallsAndStopsWhenIdle) {
  StartCamera();
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread io_thread([&] { io.run(); });
  // Given an executor, the client polls on a timer of its own, so the outcome arrives while the
  // test only sleeps.
  auto client = std::make_shared<TestClient>(NewMutex(), io.get_executor());
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), camera_->Url(), kUser, kPassword, 0, false, false), 0);
  EXPECT_TRUE(client->HasTimer());
  ASSERT_NE(client->Send(camera_->Url()), nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (client->Count() < 1 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(client->Count(), 1u);
  // Destroy cancels the timer. After that, the client is released, the work guard is dropped so
  // that io.run can return, and the thread is joined, in that order.
  client->Destroy();
  EXPECT_FALSE(client->HasTimer());
  client.reset();
  work.reset();
  io_thread.join();
}

TEST_F(ClientTest, ClientThreadDeliversOnItsOwnAndCancelsOnTeardown) {
  StartCamera();
  {
    onvif::ClientThread<TestClient> holder(NewMutex());
    // An empty URL makes Init fail with 1. Destroy is harmless even when repeated, and the same
    // holder can then be initialised properly.
    EXPECT_EQ(holder.Init(std::nullopt, sock::ProxyParams(), "", kUser, kPassword), 1);
    holder.Destroy();
    holder.Destroy();
    ASSERT_EQ(holder.Init(std::nullopt, sock::ProxyParams(), camera_->Url(), kUser, kPassword), 0);
    ASSERT_NE(holder.client_->Send(camera_->Url()), nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The holder's thread delivers the outcome; the test never calls Update.
    while (holder.client_->Count() < 1 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(holder.client_->Outcomes().at(0).response);
  }
  std::shared_ptr<TestClient> kept;
  {
    // The silent reply keeps the request in flight when the holder leaves scope.
    camera_->QueueReply(FakeCamera::Silence());
    onvif::ClientThread<TestClient> holder(NewMutex());
    ASSERT_EQ(holder.Init(std::nullopt, sock::ProxyParams(), camera_->Url(), kUser, kPassword), 0);
    ASSERT_NE(holder.client_->Send(camera_->Url()), nullptr);
    // The shared pointer keeps the client alive past the holder's destructor, so the client can be
    // inspected afterwards. The request was cancelled and never delivered.
    kept = holder.client_;
  }
  EXPECT_EQ(kept->Cancelled(), 1);
  EXPECT_EQ(kept->Count(), 0u);
}

// The client thread waits on the transfers for up to 100 ms; a request added meanwhile from another
// thread, and Wakeup, end the wait at once. The waits below are a minute long, so a wait that is not
// ended would show as a failure long before it ran out.
TEST_F(ClientTest, WaitEndsForANewRequestAndForWakeup) {
  StartCamera();
  InitClient();
  // Once with a Send from the main thread and once with Wakeup, the minute-long wait must end.
  for (const bool by_send : {true, false}) {
    SCOPED_TRACE(by_send);
    std::promise<void> returned;
    std::thread waiter([&] {
      client_->Wait(std::chrono::seconds(60));
      returned.set_value();
    });
    if (by_send) {
      ASSERT_NE(client_->Send(camera_->Url()), nullptr);
    } else {
      client_->Wakeup();
    }
    // Twenty seconds is far below the minute the waiter asked for, so a wait that had not been
    // ended shows up as a failure.
    const bool ended = returned.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended) client_->Wakeup();  // do not leave the waiter hanging on failure
    waiter.join();
    EXPECT_TRUE(ended);
  }
  // The request handed over during the wait is started by the next Update and answered.
  ASSERT_TRUE(client_->PumpUntil(1));
  EXPECT_TRUE(client_->Outcomes().at(0).response) << client_->Outcomes().at(0).error;
}

// The owner destroys the client while its thread runs: the thread's wait polls the multi handle
// without the client mutex, and Destroy must not free the handle before that poll has ended.
TEST_F(ClientTest, DestroyBesideTheClientThreadsWait) {
  StartCamera();
  onvif::ClientThread<TestClient> holder(NewMutex());
  // Twenty rounds with sleeps of 1 to 5 ms hit Destroy at different points of the thread's wait.
  // Each round destroys the client and then the holder, and the holder is initialised again in the
  // next round.
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(holder.Init(std::nullopt, sock::ProxyParams(), camera_->Url(), kUser, kPassword), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 5));
    holder.client_->Destroy();
    holder.Destroy();
  }
}

}  // namespace
}  // namespace onvif_test
