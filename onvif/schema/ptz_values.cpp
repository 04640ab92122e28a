/*
 * Defines the schema values that the header builds from its declaration lists, and implements two
 * by hand: Transport, a chain of protocols in which each level owns the next, and PTZSpeed. Both
 * readers walk only the element children of a node, match them by local name, and charge their own
 * size to the open ReplyDecoding budget before reading. Transport compares and destroys its chain
 * level by level. Copying, reading and writing it recurse once per tunnel.
 */
#include "onvif/schema/ptz_values.hpp"

#include <cstring>

namespace onvif {

ONVIF_SCHEMA_DEFINE(IntList)
ONVIF_SCHEMA_DEFINE(Config)
ONVIF_SCHEMA_DEFINE(Rectangle)
ONVIF_SCHEMA_DEFINE(IntRange)
ONVIF_SCHEMA_DEFINE(IntRectangle)
ONVIF_SCHEMA_DEFINE(IntRectangleRange)
ONVIF_SCHEMA_DEFINE(Rotate)
ONVIF_SCHEMA_DEFINE(RotateOptions)
ONVIF_SCHEMA_DEFINE(AnalyticsEngineConfiguration)
ONVIF_SCHEMA_DEFINE(PTZFilter)
ONVIF_SCHEMA_DEFINE(EventSubscription)
ONVIF_SCHEMA_DEFINE(PTZStatusFilterOptions)
ONVIF_SCHEMA_DEFINE(AudioEncoderConfigurationOption)
ONVIF_SCHEMA_DEFINE(AACDecOptions)
ONVIF_SCHEMA_DEFINE(G711DecOptions)
ONVIF_SCHEMA_DEFINE(G726DecOptions)
ONVIF_SCHEMA_DEFINE(MulticastConfiguration)
ONVIF_SCHEMA_DEFINE(Vector2D)
ONVIF_SCHEMA_DEFINE(FloatRange)
ONVIF_SCHEMA_DEFINE(Space2DDescription)
ONVIF_SCHEMA_DEFINE(Space1DDescription)
ONVIF_SCHEMA_DEFINE(PanTiltLimits)
ONVIF_SCHEMA_DEFINE(ZoomLimits)

Transport::Transport(const Transport& other)
    : Protocol(other.Protocol), Tunnel(other.Tunnel ? std::make_unique<Transport>(*other.Tunnel) : nullptr) {}

Transport& Transport::operator=(const Transport& other) {
  // Copy first, then release the old chain: assigning a transport its own tunnel stays safe.
  Transport copy(other);
  *this = std::move(copy);
  return *this;
}

Transport::~Transport() {
  // Unlinked level by level, so that a long chain does not recurse once per tunnel.
  std::unique_ptr<Transport> next = std::move(Tunnel);
  while (next) next = std::move(next->Tunnel);
}

Transport::Transport(const pugi::xml_node& node) {
  const schema::DepthGuard guard;
  // Each level opens its own guard, so past the limit the transport stays empty: no protocol, no
  // tunnel, and nothing charged.
  if (guard.Exceeded()) return;
  // May throw ReplyTooLarge before any child is read.
  ReplyDecoding::Charge(sizeof(Transport));
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = schema::LocalName(child.name());
    // When Protocol or Tunnel repeats, the last one wins; assigning a new tunnel frees the one
    // read before.
    if (local == "Protocol") {
      Protocol = GetTransportProtocol(child.text().get());
    } else if (local == "Tunnel") {
      Tunnel = std::make_unique<Transport>(child);
    }
  }
}

bool Transport::operator==(const Transport& other) const {
  const Transport* a = this;
  const Transport* b = &other;
  // Walks both chains in step. For example, tcp over http against tcp alone leaves a at the http
  // level and b null, so they differ.
  for (; a && b; a = a->Tunnel.get(), b = b->Tunnel.get()) {
    if (a->Protocol != b->Protocol) return false;
  }
  return a == nullptr && b == nullptr;
}

void Transport::AppendXml(std::string& out, const schema::QName& name) const {
  // Each nested level trims back to its own mark and rethrows, so the outermost call leaves out as
  // it found it.
  const std::size_t mark = out.size();
  try {
    schema::AppendStartTag(out, name);
    out += '>';
    if (Protocol) absl::StrAppend(&out, "<tt:Protocol>", EnumTextOf(*Protocol), "</tt:Protocol>");
    if (Tunnel) Tunnel->AppendXml(out, schema::QName{"tt:", "Tunnel"});
    schema::AppendEndTag(out, name);
  } catch (...) {
    out.resize(mark);
    throw;
  }
}

std::string Transport::ToXml(const std::string& name) const {
  std::string out;
  // An empty prefix writes the caller's name unqualified.
  AppendXml(out, schema::QName{{}, name});
  return out;
}

// No depth guard is needed because a PTZSpeed holds no further PTZSpeed.
PTZSpeed::PTZSpeed(const pugi::xml_node& node) {
  ReplyDecoding::Charge(sizeof(PTZSpeed));
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = schema::LocalName(child.name());
    if (local == "PanTilt") {
      // A repeated PanTilt replaces the earlier one.
      PanTilt = Vector2D(child);
    } else if (local == "Zoom") {
      // Only an attribute named exactly "x" counts; without one Zoom keeps its state.
      for (pugi::xml_attribute attr = child.first_attribute(); attr; attr = attr.next_attribute()) {
        if (std::strcmp(attr.name(), "x") == 0) {
          // Text that holds no number reads as 0.
          Zoom = attr.as_int(0);
          break;
        }
      }
    }
  }
}

void PTZSpeed::AppendXml(std::string& out, const schema::QName& name) const {
  schema::AppendStartTag(out, name);
  out += '>';
  if (PanTilt) PanTilt->AppendXml(out, schema::QName{"tt:", "PanTilt"});
  absl::StrAppend(&out, "<tt:Zoom", ToXmlAttribute("x", Zoom), "></tt:Zoom>");
  schema::AppendEndTag(out, name);
}

std::string PTZSpeed::ToXml(const std::string& name) const {
  std::string out;
  AppendXml(out, schema::QName{{}, name});
  return out;
}

}  // namespace onvif
