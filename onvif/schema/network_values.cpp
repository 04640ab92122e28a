// The interface half of the network values: addresses, IP and wireless configurations, interfaces.
#include "onvif/schema/network_values.hpp"

namespace onvif {

// Pairs with the interface values declared by ONVIF_SCHEMA_VALUE in network_values.hpp; the
// settings values are defined in network_settings.cpp.
ONVIF_SCHEMA_DEFINE(IPAddress)
ONVIF_SCHEMA_DEFINE(PrefixedIPv4Address)
ONVIF_SCHEMA_DEFINE(PrefixedIPv6Address)
ONVIF_SCHEMA_DEFINE(IPv4Configuration)
ONVIF_SCHEMA_DEFINE(IPv6Configuration)
ONVIF_SCHEMA_DEFINE(NetworkInterfaceConnectionSetting)
ONVIF_SCHEMA_DEFINE(NetworkInterfaceLink)
ONVIF_SCHEMA_DEFINE(NetworkInterfaceInfo)
ONVIF_SCHEMA_DEFINE(IPv4NetworkInterface)
ONVIF_SCHEMA_DEFINE(IPv6NetworkInterface)
ONVIF_SCHEMA_DEFINE(IPv4NetworkInterfaceSetConfiguration)
ONVIF_SCHEMA_DEFINE(IPv6NetworkInterfaceSetConfiguration)
ONVIF_SCHEMA_DEFINE(Dot11PSKSet)
ONVIF_SCHEMA_DEFINE(Dot11SecurityConfiguration)
ONVIF_SCHEMA_DEFINE(Dot11Configuration)
ONVIF_SCHEMA_DEFINE(TLSConfiguration)
ONVIF_SCHEMA_DEFINE(EAPMethodConfiguration)
ONVIF_SCHEMA_DEFINE(NetworkInterface)
ONVIF_SCHEMA_DEFINE(NetworkInterfaceSetConfiguration)

namespace {

// The address member that belongs to the type, or null.
const std::optional<std::string>* TypedAddress(const IPAddress& address) {
  // An unset Type gives null, so GetAddress and IsValid both treat it as no address.
  if (!address.Type) return nullptr;
  switch (*address.Type) {
    case IPTYPE::IPv4:
      return &address.IPv4Address;
    case IPTYPE::IPv6:
      return &address.IPv6Address;
  }
  // Reached only when Type holds a value other than IPv4 or IPv6.
  return nullptr;
}

}  // namespace

std::string IPAddress::GetAddress() const {
  const auto* address = TypedAddress(*this);
  // For Type IPv6 with only IPv4Address set this returns "", and IsValid below returns false.
  return address && *address ? **address : std::string();
}

bool IPAddress::IsValid() const {
  const auto* address = TypedAddress(*this);
  // Checks presence only; the address text itself is not examined.
  return address && address->has_value();
}

}  // namespace onvif
