#include "testing/onvif_reply_shapes.hpp"

#include <string>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_format.h>

#include "onvif/client.hpp"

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

// How long the namespace name of a shape is: growing with its count, 25 characters for each repeated
// part, so that reading it costs the product of the two where a name is read or compared once per
// element (longer than the core accepts: refused); or the longest the core accepts, at any count; or
// one of everyday length (24 characters).
enum class Name { kGrowing, kLongest, kShort };

// ` xmlns:p="urn:nn…n"` (` xmlns="…"` for the empty prefix), the name `kName` long for `count` parts.
template <Name kName>
std::string Declaration(std::size_t count, const std::string& prefix = "p") {
  const std::size_t length = kName == Name::kGrowing   ? 25 * count
                             : kName == Name::kLongest ? onvif::kMaxReplyNamespaceLength
                                                       : 24;
  return absl::StrCat(" xmlns", prefix.empty() ? "" : ":", prefix, "=\"urn:", std::string(length - 4, 'n'), "\"");
}

constexpr const char* kTimes =
    "<tev:CurrentTime>2024-01-01T00:00:00Z</tev:CurrentTime>"
    "<tev:TerminationTime>2024-01-01T00:01:00Z</tev:TerminationTime>";

// A PullMessages reply whose one notification message holds `message`, under `declarations`.
CameraReply Pulled(const std::string& declarations, const std::string& message) {
  return Soap(absl::StrCat("<tev:PullMessagesResponse", declarations, ">", kTimes,
                           "<wsnt:NotificationMessage><wsnt:Message>", message,
                           "</wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>"));
}

// One notification of `count` elements in one namespace, read and written back whole: declared above
// the notification, inside it (on the element that holds them), or as the default namespace above it.
template <Name kName>
CameraReply NamespaceWriteBack(std::size_t count) {
  return Pulled(Declaration<kName>(count), Repeat("<p:a/>", count));
}

template <Name kName>
CameraReply NamespaceInMessage(std::size_t count) {
  return Pulled("", absl::StrCat("<p:e", Declaration<kName>(count), ">", Repeat("<p:a/>", count), "</p:e>"));
}

template <Name kName>
CameraReply DefaultNamespace(std::size_t count) {
  return Pulled(Declaration<kName>(count, ""), Repeat("<a/>", count));
}

// `count` notifications under one namespace, each printed on a line of its own that declares it.
template <Name kName>
CameraReply NamespaceDeclarations(std::size_t count) {
  return Soap(absl::StrCat("<tev:PullMessagesResponse", Declaration<kName>(count), ">", kTimes,
                           Repeat("<wsnt:NotificationMessage><p:a><p:b/></p:a></wsnt:NotificationMessage>", count),
                           "</tev:PullMessagesResponse>"));
}

// A subscription whose reference parameters are `parameters`, under `declarations`.
CameraReply Subscription(const std::string& declarations, const std::string& parameters) {
  return Soap(absl::StrCat("<tev:CreatePullPointSubscriptionResponse", declarations,
                           "><tev:SubscriptionReference><wsa:Address>http://127.0.0.1:9/subscription</wsa:Address>"
                           "<wsa:ReferenceParameters>",
                           parameters, "</wsa:ReferenceParameters></tev:SubscriptionReference>", kTimes,
                           "</tev:CreatePullPointSubscriptionResponse>"));
}

// `count` reference parameters under one namespace, echoed in every request to the subscription.
template <Name kName>
CameraReply SubscriptionEcho(std::size_t count) {
  return Subscription(Declaration<kName>(2 * count), Repeat("<p:r/>", count));
}

// `count` reference parameters in no namespace.
CameraReply UnprefixedSubscriptionEcho(std::size_t count) { return Subscription("", Repeat("<r/>", count)); }

// A media profile whose analytics module holds an element item of `count` children under one namespace.
template <Name kName>
CameraReply ElementItemNamespace(std::size_t count) {
  return Soap(absl::StrCat(
      "<trt:GetProfilesResponse", Declaration<kName>(count),
      "><trt:Profiles token=\"p\"><tt:VideoAnalyticsConfiguration token=\"a\"><tt:AnalyticsEngineConfiguration>"
      "<tt:AnalyticsModule Name=\"m\" Type=\"t\"><tt:Parameters><tt:ElementItem Name=\"e\">",
      Repeat("<p:c/>", count),
      "</tt:ElementItem></tt:Parameters></tt:AnalyticsModule></tt:AnalyticsEngineConfiguration>"
      "</tt:VideoAnalyticsConfiguration></trt:Profiles></trt:GetProfilesResponse>"));
}

// An MTOM reply: the SOAP part `root`, then `parts` (each "\r\n--b1\r\n" + its headers and bytes).
CameraReply Mtom(const std::string& root, const std::string& parts) {
  CameraReply reply;
  reply.headers.push_back(
      "Content-Type: multipart/related; type=\"application/xop+xml\"; boundary=\"b1\"; start=\"<root>\"; "
      "start-info=\"application/soap+xml\"\r\n");
  reply.body = absl::StrCat(
      "--b1\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"application/soap+xml\"\r\n"
      "Content-ID: <root>\r\n\r\n",
      root, parts, "\r\n--b1--\r\n");
  return reply;
}

std::string BackupFile(const std::string& id) {
  return absl::StrCat(
      "<tds:BackupFiles><tt:Name>f</tt:Name><tt:Data><xop:Include"
      " xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:",
      id, "\"/></tt:Data></tds:BackupFiles>");
}

std::string Backup(const std::string& files) {
  return Soap(absl::StrCat("<tds:GetSystemBackupResponse>", files, "</tds:GetSystemBackupResponse>")).body;
}

// `count` backup files that all name one attachment of 1,000 x `count` bytes.
CameraReply BackupCopies(std::size_t count) {
  return Mtom(Backup(Repeat(BackupFile("part"), count)),
              absl::StrCat("\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-ID: <part>\r\n\r\n",
                           std::string(1000 * count, 'd')));
}

// `count` backup files among four times as many one-byte attachments, each file naming one of its
// own that comes after nearly all the others, in the order of their ids and in the reply's.
CameraReply BackupFilesParts(std::size_t count) {
  const std::size_t parts = 4 * count;
  const auto id = [](std::size_t part) { return absl::StrFormat("part%07d", part); };
  std::string files;
  for (std::size_t file = 0; file < count; ++file) files += BackupFile(id(parts - 1 - file));
  std::string attachments;
  for (std::size_t part = 0; part < parts; ++part)
    absl::StrAppend(&attachments, "\r\n--b1\r\nContent-ID: <", id(part), ">\r\n\r\nd");
  return Mtom(Backup(files), attachments);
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

// Raw line feeds in a notification's text and in a reference parameter's text, each written back as
// "&#10;" (five bytes for one; a text of nothing but blanks would not be kept); the attributes hold the
// other two characters written back so.
CameraReply LineBreaks(std::size_t count) {
  const std::string breaks = "x" + Repeat("\n", count);
  return Soap(absl::StrCat(
      "<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference><wsa:Address>http://127.0.0.1:9/"
      "subscription</wsa:Address><wsa:ReferenceParameters><r a=\"&#9;&#13;\">",
      breaks, "</r></wsa:ReferenceParameters></tev:SubscriptionReference>", kTimes,
      "</tev:CreatePullPointSubscriptionResponse>"
      "<tev:PullMessagesResponse>",
      kTimes, "<wsnt:NotificationMessage><wsnt:Message><tt:Message a=\"&#9;&#13;\">", breaks,
      "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tev:PullMessagesResponse>"));
}

// The timed counts: a reading of the larger reply takes well under a second under the sanitizers once
// it is linear. The core refuses the rows of long names (a name of 25 characters per repeated part)
// before any reader sees them; their refusal is what is timed. The backup copies' timed replies both
// reach the decoding budget, which bounds their copies by design.
constexpr ReplyShape kShapes[] = {
    {"namespace_write_back", NamespaceWriteBack<Name::kLongest>, 4000, 16000, 4000, 40},
    {"namespace_write_back_long_name", NamespaceWriteBack<Name::kGrowing>, 2000, 8000, 20000, 40,
     kLongNamespaceRefused},
    {"namespace_in_message", NamespaceInMessage<Name::kLongest>, 4000, 16000, 4000, 40},
    {"namespace_in_message_long_name", NamespaceInMessage<Name::kGrowing>, 2000, 8000, 20000, 40,
     kLongNamespaceRefused},
    {"default_namespace", DefaultNamespace<Name::kLongest>, 4000, 16000, 4000, 40},
    {"default_namespace_long_name", DefaultNamespace<Name::kGrowing>, 2000, 8000, 20000, 40, kLongNamespaceRefused},
    {"namespace_declarations", NamespaceDeclarations<Name::kLongest>, 600, 2400, 600, 40},
    {"namespace_declarations_long_name", NamespaceDeclarations<Name::kGrowing>, 1000, 2000, 500, 40,
     kLongNamespaceRefused},
    {"subscription_echo", SubscriptionEcho<Name::kLongest>, 1000, 4000, 1000, 20},
    {"subscription_echo_long_name", SubscriptionEcho<Name::kGrowing>, 1500, 1700, 6000, 20, kLongNamespaceRefused},
    {"element_item_namespace", ElementItemNamespace<Name::kLongest>, 4000, 16000, 4000, 40},
    {"element_item_namespace_long_name", ElementItemNamespace<Name::kGrowing>, 2000, 8000, 20000, 40,
     kLongNamespaceRefused},
    {"backup_copies", BackupCopies, 400, 600, 300, 4},
    {"backup_files_parts", BackupFilesParts, 1000, 4000, 1000, 10},
    {"word_list", WordList, 2000000, 4000000, 50000, 1000},
    {"integer_list", IntegerList, 2000000, 4000000, 100000, 1000},
    {"text_nodes", TextNodes, 20000, 90000, 20000, 500},
    {"element_item_texts", ElementItemTexts, 20000, 90000, 10000, 500},
    {"prefixed_attributes", PrefixedAttributes, 2000, 8000, 6000, 100},
    {"ancestor_attributes", AncestorAttributes, 5000, 20000, 800, 50},
    {"empty_profiles", EmptyProfiles, 20000, 80000, 2000, 200},
    {"network_interfaces", NetworkInterfaces, 12000, 45000, 3000, 100},
    {"video_sources", VideoSources, 12000, 45000, 3000, 100},
    {"nested_elements", NestedElements, 100, 400, 50, 4},
    {"long_attributes", LongAttributes, 1000000, 4000000, 250000, 2000},
    {"line_breaks", LineBreaks, 250000, 1000000, 100000, 1000},
};

// The most children one element may have at the node limit: the subscription reply's other nodes
// (envelope, body, response, reference, address and its text, the parameters' element, the two times
// and their texts) take eleven of them, and some are left over.
constexpr std::size_t kNodeLimitParameters = onvif::kMaxReplyNodes - 1000;

// Many children of one element, which the reader makes room for at once: under the small budget the
// room must be charged before it is made, or the reply's first children are refused only after room
// for all of them was taken. And the most reference parameters a reply can hold, which a followed
// subscription keeps and echoes.
constexpr SizedShape kSizedShapes[] = {
    {"children_of_one_message", NamespaceWriteBack<Name::kShort>, 40000, kFuzzDecodingBudget},
    {"reference_parameters", SubscriptionEcho<Name::kShort>, 40000, kFuzzDecodingBudget},
    {"unprefixed_reference_parameters", UnprefixedSubscriptionEcho, 60000, kFuzzDecodingBudget},
    {"reference_parameters_node_limit", SubscriptionEcho<Name::kShort>, kNodeLimitParameters,
     onvif::kMaxReplyDecodedBytes},
};

// The start of an error text (one that quotes the reply may be megabytes long).
std::string Start(const std::string& text) { return text.substr(0, 200); }

}  // namespace

std::span<const ReplyShape> ReplyShapes() { return kShapes; }

std::span<const SizedShape> SizedShapes() { return kSizedShapes; }

std::string UnexpectedOutcome(const ReplyShape& shape, const ReplyReading& reading) {
  if (shape.refused) {
    if (reading.refusal == shape.refused) return {};
    return absl::StrCat("expected the core to refuse it with \"", shape.refused, "\", it ",
                        reading.refusal.empty() ? absl::StrCat("let it through to ", reading.responses, " readers")
                                                : absl::StrCat("refused it with \"", Start(reading.refusal), "\""));
  }
  if (reading.responses > 0) return {};
  // A shape the readers no longer reach would pass without testing anything.
  return reading.refusal.empty() ? "no operation read it"
                                 : absl::StrCat("the core refused it: ", Start(reading.refusal));
}

}  // namespace testing_support
