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
#include "onvif/schema/fields.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif {

enum class FUZZMODE { OFF, ON, AUTO };
template <>
struct EnumTraits<FUZZMODE> {
  static constexpr const char* name = "FUZZMODE";
  static constexpr std::array<const char*, 3> texts = {"OFF", "ON", "AUTO"};
};

struct FuzzInner {
  FuzzInner() = default;
  ONVIF_SCHEMA_OPERATIONS(FuzzInner)
  std::optional<std::string> Token;
  std::optional<int> Width;
  std::vector<int> sizes;
  static constexpr auto Fields() {
    return std::make_tuple(schema::Attribute("token", &FuzzInner::Token), schema::Attribute("width", &FuzzInner::Width),
                           schema::Attribute("sizes", &FuzzInner::sizes));
  }
};

// Every member kind of the engine: text, number and enumeration elements, single and repeated, nested
// values, durations, Base64 bytes, date and time values, generic elements and attributes.
struct FuzzValue {
  FuzzValue() = default;
  ONVIF_SCHEMA_OPERATIONS(FuzzValue)
  std::optional<std::string> Name;
  std::optional<bool> Enabled;
  std::optional<int> Port;
  std::optional<std::int64_t> Hour;
  std::optional<unsigned> Count;
  std::optional<float> Level;
  std::optional<std::int64_t> Big;
  std::optional<std::string> From;
  std::optional<FUZZMODE> Mode;
  std::vector<std::string> Item;
  std::vector<FUZZMODE> Modes;
  std::optional<FuzzInner> Inner;
  std::vector<FuzzInner> Inners;
  std::optional<Duration> Timeout;
  std::vector<Duration> Timeouts;
  std::optional<Bytes> Data;
  std::optional<DateTime> When;
  std::optional<TimeZone> Zone;
  std::vector<XmlElementValue> Any;
  std::optional<std::string> id;
  std::optional<FUZZMODE> mode;
  std::optional<bool> flag;
  static constexpr auto Fields() {
    return std::make_tuple(
        schema::Element("Name", "tt:Name", &FuzzValue::Name),
        schema::Element("Enabled", "tt:Enabled", &FuzzValue::Enabled),
        schema::Element("Port", "tt:Port", &FuzzValue::Port),
        schema::Element<schema::Int32Widened>("Hour", "tt:Hour", &FuzzValue::Hour),
        schema::Element("Count", "tt:Count", &FuzzValue::Count),
        schema::Element("Level", "tt:Level", &FuzzValue::Level), schema::Element("Big", "tt:Big", &FuzzValue::Big),
        schema::Element<schema::RawText>("From", "tt:From", &FuzzValue::From),
        schema::Element("Mode", "tt:Mode", &FuzzValue::Mode), schema::Element("Item", "tt:Item", &FuzzValue::Item),
        schema::Element("Modes", "tt:Modes", &FuzzValue::Modes),
        schema::Element("Inner", "tt:Inner", &FuzzValue::Inner),
        schema::Element("Inners", "tt:Inners", &FuzzValue::Inners),
        schema::Element("Timeout", "tt:Timeout", &FuzzValue::Timeout),
        schema::Element("Timeouts", "tt:Timeouts", &FuzzValue::Timeouts),
        schema::Element("Data", "tt:Data", &FuzzValue::Data), schema::Element("When", "tt:When", &FuzzValue::When),
        schema::Element("Zone", "tt:Zone", &FuzzValue::Zone), schema::Element("Any", "tt:Any", &FuzzValue::Any),
        schema::Attribute("id", &FuzzValue::id), schema::Attribute("mode", &FuzzValue::mode),
        schema::Attribute("flag", &FuzzValue::flag));
  }
};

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
