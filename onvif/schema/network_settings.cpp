// The settings half of the network values (protocols, filters, wireless status, DNS, NTP, zero
// configuration), kept apart from the interface values so that each unit compiles quickly.
#include "onvif/schema/network_values.hpp"

namespace onvif {

// Pairs with the settings values declared by ONVIF_SCHEMA_VALUE in network_values.hpp; the
// interface values are defined in network_values.cpp.
ONVIF_SCHEMA_DEFINE(NetworkProtocol)
ONVIF_SCHEMA_DEFINE(IPAddressFilter)
ONVIF_SCHEMA_DEFINE(Dot11Status)
ONVIF_SCHEMA_DEFINE(Dot11Capabilities)
ONVIF_SCHEMA_DEFINE(Dot11AvailableNetworks)
ONVIF_SCHEMA_DEFINE(HostnameInformation)
ONVIF_SCHEMA_DEFINE(DynamicDNSInformation)
ONVIF_SCHEMA_DEFINE(Dot1XConfiguration)
ONVIF_SCHEMA_DEFINE(DNSInformation)
ONVIF_SCHEMA_DEFINE(NetworkHost)
ONVIF_SCHEMA_DEFINE(NetworkGateway)
ONVIF_SCHEMA_DEFINE(NTPInformation)
ONVIF_SCHEMA_DEFINE(NetworkZeroConfiguration)

namespace {

// Picks the address member that matches Type, or null when Type is unset.
const std::optional<std::string>* HostAddress(const NetworkHost& host) {
  if (!host.Type) return nullptr;
  switch (*host.Type) {
    case NETWORKHOSTTYPE::IPv4:
      return &host.IPv4Address;
    case NETWORKHOSTTYPE::IPv6:
      return &host.IPv6Address;
    case NETWORKHOSTTYPE::DNS:
      return &host.DNSname;
  }
  // Reached only when Type holds a value outside the three listed cases.
  return nullptr;
}

}  // namespace

// The other two address members stay unset, and a type outside the three cases sets Type alone.
NetworkHost::NetworkHost(NETWORKHOSTTYPE type, const std::string& address) : Type(type) {
  switch (type) {
    case NETWORKHOSTTYPE::IPv4:
      IPv4Address = address;
      break;
    case NETWORKHOSTTYPE::IPv6:
      IPv6Address = address;
      break;
    case NETWORKHOSTTYPE::DNS:
      DNSname = address;
      break;
  }
}

std::string NetworkHost::GetAddress() const {
  const auto* address = HostAddress(*this);
  // Returns a copy, and "" both when Type is unset and when the matching member is unset, e.g.
  // Type DNS with only IPv4Address set.
  return address && *address ? **address : std::string();
}

bool NetworkHost::IsValid() const {
  const auto* address = HostAddress(*this);
  return address && address->has_value();
}

std::optional<NetworkZeroConfiguration> NetworkZeroConfiguration::FindByInterfaceToken(const std::string& token) const {
  // An unset InterfaceToken never matches any token. A match returns a copy of this entry with all
  // its nested entries, and the first match in depth-first order wins.
  if (InterfaceToken == token) return *this;
  for (const NetworkZeroConfiguration& additional : Additional) {
    if (auto found = additional.FindByInterfaceToken(token)) return found;
  }
  return std::nullopt;
}

}  // namespace onvif
