/*
 * Reads and writes a speed value and a transport value by hand. Each constructor walks the element
 * children of a node, matches them by name with any namespace prefix stripped, and ignores names
 * it does not know. Each ToXml(name) wraps "tt:" children in an element called name. Transport
 * holds its nested Tunnel through a unique pointer, so its copy, equality and writing each recurse
 * down the tunnel chain.
 */
#include "onvif/schema/media_support.hpp"

#include <absl/strings/str_cat.h>

#include "onvif/schema/xml_writers.hpp"

namespace onvif {

PTZSpeed::PTZSpeed(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string local = StripNamespacePrefix(child.name());
    if (local == "PanTilt") {
      PanTilt.emplace(child);
    } else if (local == "Zoom") {
      // A Zoom child without an x attribute leaves Zoom as it was.
      if (const pugi::xml_attribute x = child.attribute("x")) Zoom = x.as_int(0);
    }
  }
}

std::string PTZSpeed::ToXml(const std::string& name) const {
  // PanTilt is left out when unset, but a Zoom element is written in every case.
  return absl::StrCat("<", name, ">", PanTilt ? PanTilt->ToXml("tt:PanTilt") : std::string(), "<tt:Zoom",
                      ToXmlAttribute("x", Zoom), "></tt:Zoom></", name, ">");
}

Transport::Transport(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string local = StripNamespacePrefix(child.name());
    if (local == "Protocol") {
      Protocol = GetTransportProtocol(child.text().get());
    } else if (local == "Tunnel") {
      // A later Tunnel child replaces an earlier one.
      Tunnel = std::make_unique<Transport>(child);
    }
  }
}

// Copies the whole tunnel chain, so the copy shares no Tunnel with other.
Transport::Transport(const Transport& other)
    : Protocol(other.Protocol), Tunnel(other.Tunnel ? std::make_unique<Transport>(*other.Tunnel) : nullptr) {}

Transport& Transport::operator=(const Transport& other) {
  if (this != &other) *this = Transport(other);
  return *this;
}

bool Transport::operator==(const Transport& other) const {
  // Tunnel presence must match before any tunnel is compared: {P, tunnel T} against {P, no tunnel}
  // is unequal.
  if (Protocol != other.Protocol || static_cast<bool>(Tunnel) != static_cast<bool>(other.Tunnel)) return false;
  return !Tunnel || *Tunnel == *other.Tunnel;
}

std::string Transport::ToXml(const std::string& name) const {
  return absl::StrCat("<", name, ">", Protocol ? absl::StrCat("<tt:Protocol>", ToString(*Protocol), "</tt:Protocol>") : "",
                      Tunnel ? Tunnel->ToXml("tt:Tunnel") : std::string(), "</", name, ">");
}

}  // namespace onvif
