// Fuzz target: a camera's reply as the ONVIF client interprets it. The MTOM split, the error text of a
// failed reply (SOAP fault extraction), the reply document's parse, and every element of the document
// read through the schema value engine (a value type with every member kind, the date and time types,
// the generic element value), then written again. Then the reply as the answer to every operation of the
// device, media and event clients, with what camprobe prints of it: reading it may allocate at most ten
// times its bytes plus its decoding budget and what reading an empty reply takes
// (testing/reply_amplification.hpp), else the input is a crash. Each reading gets a budget of 1 MiB
// rather than the core's 64 MiB, so that the bound's constant stays small: a reply whose values hold
// far more than its bytes passes the bound unless the budget stops it.
//
// Input: header lines up to the first empty line, then the body. A first line of three digits is the
// HTTP status (200 when there is none).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "testing/onvif_reply_harness.hpp"
#include "testing/onvif_reply_shapes.hpp"
#include "testing/reply_amplification.hpp"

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

// The elements read one by one through the schema engine: those of a reply's first levels and first
// children, which a mutation reaches as well as any later ones. Reading one costs about a millisecond in
// the fuzz build (the date parser's facets are built per call), so that thousands made a run take seconds.
constexpr int kMaxElements = 128;

// The readers below that take an element's whole subtree (the generic value, the element value) are
// given only elements of at most this many nodes: the reply as a whole is read under the budget above,
// and reading each of its outer elements again, unbudgeted, made a run of a large reply take seconds.
constexpr std::size_t kMaxSubtreeNodes = 4096;

bool SubtreeWithin(pugi::xml_node node, std::size_t limit) {
  std::size_t nodes = 0;
  struct Counter : pugi::xml_tree_walker {
    std::size_t& nodes;
    std::size_t limit;
    Counter(std::size_t& nodes, std::size_t limit) : nodes(nodes), limit(limit) {}
    bool for_each(pugi::xml_node&) override { return ++nodes <= limit; }
  } counter(nodes, limit);
  return node.traverse(counter);
}

void ReadElement(const pugi::xml_node& node) {
  const bool whole = SubtreeWithin(node, kMaxSubtreeNodes);
  if (whole) {
    const onvif::FuzzValue value(node);
    const std::string xml = value.ToXml("tt:Value");
    pugi::xml_document again;
    if (again.load_string(xml.c_str())) (void)(onvif::FuzzValue(again.document_element()) == value);
  }

  const onvif::DateTime date_time(node);
  date_time.GetPosixTime();
  date_time.GetOffset();
  date_time.ToXml("tt:DateTime");
  if (date_time.Date) date_time.Date->GetDate();
  if (date_time.Time) date_time.Time->GetTimeOfDay();
  onvif::TimeZone(node).GetPosixTimeZone();
  // Written whole on one line, as camprobe prints a notification.
  if (whole && onvif::XmlElementValue(node).ToXml().find_first_of("\n\r") != std::string::npos) std::abort();

  const std::string text = node.text().get();
  onvif::GetDateTime(text);
  if (const auto duration = onvif::GetDuration(text)) {
    duration->ToString();
    duration->TotalMilliseconds();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const testing_support::CameraReply reply =
      testing_support::ReadCameraReply(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto measured = testing_support::MeasureReading(reply, testing_support::kFuzzDecodingBudget);
  if (measured.peak > measured.bound) {
    std::fprintf(stderr, "reading a reply of %zu bytes peaked at %zu bytes (bound %zu)\n", reply.Bytes(), measured.peak,
                 measured.bound);
    std::abort();
  }

  const onvif::ByteVector body(reply.body.begin(), reply.body.end());
  std::string body_text;
  onvif::AttachmentMap attachments;
  if (!onvif::SplitMtomReply(reply.headers, body, body_text, attachments)) return 0;
  if (reply.status < 200 || reply.status > 299) {
    onvif::HttpErrorMessage(reply.status, body_text);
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
