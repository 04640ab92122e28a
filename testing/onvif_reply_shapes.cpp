#include "testing/onvif_reply_shapes.hpp"

#include <string>

#include <absl/strings/str_cat.h>

namespace testing_support {

namespace {

CameraReply Soap(const std::string& body) {
  CameraReply reply;
  reply.body = absl::StrCat(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""
      " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
      " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
      " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\"><s:Body>",
      body, "</s:Body></s:Envelope>");
  return reply;
}

std::string Repeat(std::string_view part, std::size_t count) {
  std::string text;
  text.reserve(part.size() * count);
  for (std::size_t i = 0; i < count; ++i) text.append(part);
  return text;
}

// A namespace name of `length` characters, as an xmlns:p declaration.
std::string LongPrefix(std::size_t length) { return absl::StrCat(" xmlns:p=\"urn:", std::string(length, 'n'), "\""); }

constexpr const char* kTimes =
    "<tev:CurrentTime>2024-01-01T00:00:00Z</tev:CurrentTime>"
    "<tev:TerminationTime>2024-01-01T00:01:00Z</tev:TerminationTime>";

// A PullMessages reply whose one notification message holds `message`, under `declarations`.
CameraReply Pulled(const std::string& declarations, const std::string& message) {
  return Soap(absl::StrCat("<tev:PullMessagesResponse", declarations, ">", kTimes,
                           "<wsnt:NotificationMessage><wsnt:Message>", message,
                           "</wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>"));
}

CameraReply NamespaceWriteBack(std::size_t count) { return Pulled(LongPrefix(25 * count), Repeat("<p:a/>", count)); }

CameraReply NamespaceDeclarations(std::size_t count) {
  return Soap(absl::StrCat("<tev:PullMessagesResponse", LongPrefix(25 * count), ">", kTimes,
                           Repeat("<wsnt:NotificationMessage><p:a><p:b/></p:a></wsnt:NotificationMessage>", count),
                           "</tev:PullMessagesResponse>"));
}

CameraReply SubscriptionEcho(std::size_t count) {
  return Soap(absl::StrCat("<tev:CreatePullPointSubscriptionResponse", LongPrefix(50 * count),
                           "><tev:SubscriptionReference><wsa:Address>http://127.0.0.1:9/subscription</wsa:Address>"
                           "<wsa:ReferenceParameters>",
                           Repeat("<p:r/>", count), "</wsa:ReferenceParameters></tev:SubscriptionReference>", kTimes,
                           "</tev:CreatePullPointSubscriptionResponse>"));
}

// `count` backup files that all name one attachment of 1,000 x `count` bytes.
CameraReply BackupCopies(std::size_t count) {
  const std::string root =
      Soap(absl::StrCat("<tds:GetSystemBackupResponse>",
                        Repeat("<tds:BackupFiles><tt:Name>f</tt:Name><tt:Data><xop:Include"
                               " xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:part\"/>"
                               "</tt:Data></tds:BackupFiles>",
                               count),
                        "</tds:GetSystemBackupResponse>"))
          .body;
  CameraReply reply;
  reply.headers.push_back(
      "Content-Type: multipart/related; type=\"application/xop+xml\"; boundary=\"b1\"; start=\"<root>\"; "
      "start-info=\"application/soap+xml\"\r\n");
  reply.body = absl::StrCat(
      "--b1\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"application/soap+xml\"\r\n"
      "Content-ID: <root>\r\n\r\n",
      root, "\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-ID: <part>\r\n\r\n",
      std::string(1000 * count, 'd'), "\r\n--b1--\r\n");
  return reply;
}

CameraReply WordList(std::size_t count) {
  return Soap(absl::StrCat("<tds:GetServiceCapabilitiesResponse><tds:Capabilities><tds:Misc AuxiliaryCommands=\"",
                           Repeat("a ", count), "\"/></tds:Capabilities></tds:GetServiceCapabilitiesResponse>"));
}

CameraReply IntegerList(std::size_t count) {
  return Soap(absl::StrCat("<tds:GetServiceCapabilitiesResponse><tds:Capabilities><tds:Security SupportedEAPMethods=\"",
                           Repeat("1 ", count), "\"/></tds:Capabilities></tds:GetServiceCapabilitiesResponse>"));
}

// Processing instructions are not kept, so the texts around each stay separate nodes.
CameraReply TextNodes(std::size_t count) {
  return Soap(absl::StrCat("<trt:GetProfilesResponse><trt:Profiles token=\"p\">", Repeat("x<?p?>", count),
                           "</trt:Profiles></trt:GetProfilesResponse>"));
}

CameraReply ElementItemTexts(std::size_t count) {
  return Soap(absl::StrCat(
      "<trt:GetVideoAnalyticsConfigurationsResponse><trt:Configurations token=\"c\"><tt:Name>n</tt:Name>"
      "<tt:UseCount>1</tt:UseCount><tt:AnalyticsEngineConfiguration><tt:AnalyticsModule Name=\"m\" Type=\"t\">"
      "<tt:Parameters><tt:ElementItem Name=\"e\">",
      Repeat("x<?p?>", count),
      "</tt:ElementItem></tt:Parameters></tt:AnalyticsModule></tt:AnalyticsEngineConfiguration>"
      "</trt:Configurations></trt:GetVideoAnalyticsConfigurationsResponse>"));
}

CameraReply PrefixedAttributes(std::size_t count) {
  std::string attributes;
  for (std::size_t i = 0; i < count; ++i) absl::StrAppend(&attributes, " p:a", i, "=\"v\"");
  return Pulled("", absl::StrCat("<p:e xmlns:p=\"urn:p\"", attributes, "/>"));
}

// One notification per declaration, each read on its own below a response that carries the
// declarations and as many prefixed attributes, and declares the notifications' prefix last.
CameraReply AncestorAttributes(std::size_t count) {
  std::string attributes;
  for (std::size_t i = 0; i < count; ++i) absl::StrAppend(&attributes, " xmlns:d", i, "=\"u\" d", i, ":a=\"v\"");
  return Soap(absl::StrCat("<tev:PullMessagesResponse", attributes, " xmlns:p=\"urn:p\">", kTimes,
                           Repeat("<wsnt:NotificationMessage><p:a/></wsnt:NotificationMessage>", count),
                           "</tev:PullMessagesResponse>"));
}

CameraReply EmptyProfiles(std::size_t count) {
  return Soap(
      absl::StrCat("<trt:GetProfilesResponse>", Repeat("<trt:Profiles/>", count), "</trt:GetProfilesResponse>"));
}

CameraReply NetworkInterfaces(std::size_t count) {
  return Soap(absl::StrCat("<tds:GetNetworkInterfacesResponse>", Repeat("<tds:NetworkInterfaces token=\"i\"/>", count),
                           "</tds:GetNetworkInterfacesResponse>"));
}

CameraReply VideoSources(std::size_t count) {
  return Soap(absl::StrCat("<trt:GetVideoSourcesResponse>", Repeat("<trt:VideoSources token=\"v\"/>", count),
                           "</trt:GetVideoSourcesResponse>"));
}

// Chains as deep as a reply may nest (the envelope, body, response, message and its wrapper take
// five levels of the 64).
CameraReply NestedElements(std::size_t count) {
  constexpr std::size_t kDepth = 58;
  return Pulled(" xmlns:p=\"urn:p\"", Repeat(Repeat("<p:e>", kDepth) + Repeat("</p:e>", kDepth), count));
}

CameraReply LongAttributes(std::size_t count) {
  const std::string value(count, 'v');
  return Soap(absl::StrCat("<trt:GetProfilesResponse><trt:Profiles token=\"", value,
                           "\"/></trt:GetProfilesResponse><tev:PullMessagesResponse>", kTimes,
                           "<wsnt:NotificationMessage><wsnt:Message><tt:Message a=\"", value,
                           "\"/></wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>"));
}

constexpr ReplyShape kShapes[] = {
    {"namespace_write_back", NamespaceWriteBack, 2000, 2500, 40},
    {"namespace_declarations", NamespaceDeclarations, 1000, 2000, 40},
    {"subscription_echo", SubscriptionEcho, 1500, 1700, 20},
    {"backup_copies", BackupCopies, 400, 600, 4},
    {"word_list", WordList, 2000000, 4000000, 1000},
    {"integer_list", IntegerList, 2000000, 4000000, 1000},
    {"text_nodes", TextNodes, 20000, 90000, 500},
    {"element_item_texts", ElementItemTexts, 20000, 90000, 500},
    {"prefixed_attributes", PrefixedAttributes, 2000, 8000, 100},
    {"ancestor_attributes", AncestorAttributes, 5000, 20000, 50},
    {"empty_profiles", EmptyProfiles, 20000, 80000, 200},
    {"network_interfaces", NetworkInterfaces, 12000, 45000, 100},
    {"video_sources", VideoSources, 12000, 45000, 100},
    {"nested_elements", NestedElements, 100, 400, 4},
    {"long_attributes", LongAttributes, 1000000, 4000000, 2000},
};

}  // namespace

std::span<const ReplyShape> ReplyShapes() { return kShapes; }

}  // namespace testing_support
