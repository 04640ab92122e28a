// Fuzz target: a camera's reply as the ONVIF client interprets it. The MTOM split, the error text of a
// failed reply (SOAP fault extraction), the reply document's parse, and every element of the document
// read through the schema value engine (a value type with every member kind, the date and time types,
// the generic element value), then written again.
//
// Input: header lines up to the first empty line, then the body. A first line of three digits is the
// HTTP status (200 when there is none).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "onvif/client.hpp"
#include "onvif/schema/date_time.hpp"
#include "onvif/schema/enum_table.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif {

#define ONVIF_ENUM ONVIF_ENUM_DECLARE
ONVIF_ENUM(FUZZMODE, FuzzMode, (OFF, "OFF")(ON, "ON", "Enabled")(AUTO, "AUTO"))
#undef ONVIF_ENUM

struct FuzzInner {
  ONVIF_SCHEMA_VALUE(FuzzInner, "tt:",
                     (attribute.Named("token"), std::optional<std::string>,
                      Token)(attribute.Named("width"), std::optional<int>, Width)(attribute.IntList(), std::vector<int>,
                                                                                  sizes))
};

// Every member kind of the engine: text, number and enumeration elements, single and repeated, nested
// values, durations, Base64 bytes, date and time values, generic elements, Extension descent, lists
// and attributes.
struct FuzzValue {
  ONVIF_SCHEMA_VALUE(FuzzValue, "tt:",
                     (element, std::optional<std::string>,
                      Name)(element, std::optional<bool>, Enabled)(element, std::optional<int>,
                                                                   Port)(element.Widened(), std::optional<std::int64_t>,
                                                                         Hour)(element, std::optional<unsigned>, Count)(
                         element, std::optional<float>, Level)(element, std::optional<std::int64_t>,
                                                               Big)(element, std::optional<FUZZMODE>,
                                                                    Mode)(element, std::vector<std::string>,
                                                                          Item)(element, std::vector<FUZZMODE>, Modes)(
                         element, std::optional<FuzzInner>, Inner)(element, std::vector<FuzzInner>,
                                                                   Inners)(element, std::optional<Duration>, Timeout)(
                         element, std::vector<Duration>, Timeouts)(element, std::optional<Bytes>,
                                                                   Data)(element, std::optional<DateTime>,
                                                                         When)(element, std::optional<TimeZone>, Zone)(
                         element, std::vector<XmlElementValue>,
                         Any)(element.InExtension(), std::optional<bool>,
                              Deep)(element.InExtension(2).IntList(), std::vector<int>,
                                    Numbers)(attribute.Words(), std::optional<std::vector<std::string>>,
                                             words)(attribute, std::optional<std::string>,
                                                    id)(attribute, std::optional<FUZZMODE>,
                                                        mode)(attribute, std::optional<bool>, flag))
};

ONVIF_SCHEMA_DEFINE(FuzzInner)
ONVIF_SCHEMA_DEFINE(FuzzValue)

}  // namespace onvif

namespace {

constexpr int kMaxElements = 4096;

void ReadElement(const pugi::xml_node& node) {
  const onvif::FuzzValue value(node);
  const std::string xml = value.ToXml("tt:Value");
  pugi::xml_document again;
  if (again.load_string(xml.c_str())) (void)(onvif::FuzzValue(again.document_element()) == value);

  const onvif::DateTime date_time(node);
  date_time.GetPosixTime();
  date_time.GetOffset();
  date_time.ToXml("tt:DateTime");
  if (date_time.Date) date_time.Date->GetDate();
  if (date_time.Time) date_time.Time->GetTimeOfDay();
  onvif::TimeZone(node).GetPosixTimeZone();
  onvif::XmlElementValue(node).ToXml();

  const std::string text = node.text().get();
  onvif::GetDateTime(text);
  if (const auto duration = onvif::GetDuration(text)) {
    duration->ToString();
    duration->TotalMilliseconds();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto end = input.find("\n\n");
  const std::string_view head = end == std::string_view::npos ? std::string_view() : input.substr(0, end);
  if (end != std::string_view::npos) input.remove_prefix(end + 2);

  long status = 200;
  std::vector<std::string> headers;
  for (std::string_view rest = head; !rest.empty();) {
    const auto cut = rest.find('\n');
    const std::string_view line = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (headers.empty() && status == 200 && line.size() == 3 &&
        line.find_first_not_of("0123456789") == std::string_view::npos) {
      status = std::stol(std::string(line));
      continue;
    }
    headers.emplace_back(line);
    headers.back() += "\r\n";
  }

  const onvif::ByteVector body(input.begin(), input.end());
  std::string body_text;
  onvif::AttachmentMap attachments;
  if (!onvif::SplitMtomReply(headers, body, body_text, attachments)) return 0;
  if (status < 200 || status > 299) {
    onvif::HttpErrorMessage(status, body_text);
    return 0;
  }
  pugi::xml_document document;
  if (!onvif::ParseReplyDocument(body_text, document).empty()) return 0;
  int visited = 0;
  for (auto node = document.document_element(); node && visited < kMaxElements; ++visited) {
    ReadElement(node);
    // Depth-first through the elements (the parse refused deep nesting already).
    if (auto child = node.first_child(); child && child.type() == pugi::node_element) {
      node = child;
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return 0;
}
