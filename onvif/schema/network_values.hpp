/*
 * Each struct declares its fields through one ONVIF_SCHEMA_VALUE call as (kind, type, name)
 * triples with the "tt:" prefix. Nesting builds the tree of an interface, such as
 * PrefixedIPv4Address inside IPv4Configuration inside IPv4NetworkInterface. InExtension places
 * fields in the Extension child and Ordered makes lists compare by position. A kForm constant
 * makes the Extension element be written even when it is empty. IPAddress, NetworkHost and
 * NetworkZeroConfiguration add hand-written lookups, defined in network_values.cpp and
 * network_settings.cpp.
 */
#pragma once
// Network values of the device service: addresses, interface configurations, wireless and 802.1X
// settings, DNS, NTP, gateways, zero configuration, protocols and the IP address filter. Plain
// values (onvif/schema/fields.hpp): no shared state, safe to use from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/duration.hpp"
#include "onvif/schema/enums.hpp"
#include "onvif/schema/fields.hpp"

namespace onvif {

// tt:IPAddress.
struct IPAddress {
  // Type selects which of the two address members counts; the other may be set but GetAddress and
  // IsValid ignore it.
  ONVIF_SCHEMA_VALUE(IPAddress, "tt:",
                     (element, std::optional<IPTYPE>, Type)(element, std::optional<std::string>,
                                                            IPv4Address)(element, std::optional<std::string>,
                                                                         IPv6Address))
  // The address that belongs to Type; "" when Type or that address is unset.
  std::string GetAddress() const;
  // Type is set and the address that belongs to it is set.
  bool IsValid() const;
};

// tt:PrefixedIPv4Address; neither the address family nor the prefix length is checked.
struct PrefixedIPv4Address {
  ONVIF_SCHEMA_VALUE(PrefixedIPv4Address,
                     "tt:", (element, std::optional<std::string>, Address)(element, std::optional<int>, PrefixLength))
};

// tt:PrefixedIPv6Address.
struct PrefixedIPv6Address {
  // Address is plain text here too, and PrefixLength a plain int.
  ONVIF_SCHEMA_VALUE(PrefixedIPv6Address,
                     "tt:", (element, std::optional<std::string>, Address)(element, std::optional<int>, PrefixLength))
};

// tt:IPv4Configuration.
struct IPv4Configuration {
  // Manual may list several addresses, while LinkLocal and FromDHCP hold at most one each; DHCP is
  // a flag.
  ONVIF_SCHEMA_VALUE(IPv4Configuration, "tt:",
                     (element, std::vector<PrefixedIPv4Address>,
                      Manual)(element, std::optional<PrefixedIPv4Address>,
                              LinkLocal)(element, std::optional<PrefixedIPv4Address>,
                                         FromDHCP)(element, std::optional<bool>, DHCP))
};

// tt:IPv6Configuration.
struct IPv6Configuration {
  // Unlike IPv4Configuration, every address source here is a list, and DHCP is an enumeration
  // instead of a flag.
  ONVIF_SCHEMA_VALUE(IPv6Configuration, "tt:",
                     (element, std::optional<bool>,
                      AcceptRouterAdvert)(element, std::optional<IPV6DHCPCONFIGURATION>,
                                          DHCP)(element, std::vector<PrefixedIPv6Address>,
                                                Manual)(element, std::vector<PrefixedIPv6Address>,
                                                        LinkLocal)(element, std::vector<PrefixedIPv6Address>,
                                                                   FromDHCP)(element, std::vector<PrefixedIPv6Address>,
                                                                             FromRA))
};

// tt:NetworkInterfaceConnectionSetting.
struct NetworkInterfaceConnectionSetting {
  // AutoNegotiation, Speed and Duplex are each optional, so a partial setting reads and writes as
  // given.
  ONVIF_SCHEMA_VALUE(NetworkInterfaceConnectionSetting, "tt:",
                     (element, std::optional<bool>, AutoNegotiation)(element, std::optional<int>,
                                                                     Speed)(element, std::optional<DUPLEX>, Duplex))
};

// tt:NetworkInterfaceLink.
struct NetworkInterfaceLink {
  // AdminSettings and OperSettings share one type; InterfaceType is kept as a plain int, not an
  // enumeration.
  ONVIF_SCHEMA_VALUE(NetworkInterfaceLink, "tt:",
                     (element, std::optional<NetworkInterfaceConnectionSetting>,
                      AdminSettings)(element, std::optional<NetworkInterfaceConnectionSetting>,
                                     OperSettings)(element, std::optional<int>, InterfaceType))
};

// tt:NetworkInterfaceInfo.
struct NetworkInterfaceInfo {
  // HwAddress is kept as the text read, and MTU is a plain int.
  ONVIF_SCHEMA_VALUE(NetworkInterfaceInfo, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::string>,
                                                                 HwAddress)(element, std::optional<int>, MTU))
};

// tt:IPv4NetworkInterface.
struct IPv4NetworkInterface {
  // Config is the nested IPv4Configuration with its Manual, LinkLocal and FromDHCP addresses.
  ONVIF_SCHEMA_VALUE(IPv4NetworkInterface,
                     "tt:", (element, std::optional<bool>, Enabled)(element, std::optional<IPv4Configuration>, Config))
};

// tt:IPv6NetworkInterface.
struct IPv6NetworkInterface {
  // Mirrors IPv4NetworkInterface around IPv6Configuration.
  ONVIF_SCHEMA_VALUE(IPv6NetworkInterface,
                     "tt:", (element, std::optional<bool>, Enabled)(element, std::optional<IPv6Configuration>, Config))
};

// tt:IPv4NetworkInterfaceSetConfiguration.
struct IPv4NetworkInterfaceSetConfiguration {
  // Keeps only Enabled, Manual and DHCP of the IPv4 interface fields; there is no LinkLocal or
  // FromDHCP here.
  ONVIF_SCHEMA_VALUE(IPv4NetworkInterfaceSetConfiguration, "tt:",
                     (element, std::optional<bool>, Enabled)(element, std::vector<PrefixedIPv4Address>,
                                                             Manual)(element, std::optional<bool>, DHCP))
};

// tt:IPv6NetworkInterfaceSetConfiguration.
struct IPv6NetworkInterfaceSetConfiguration {
  // Like the IPv4 form, with AcceptRouterAdvert added and DHCP as the IPv6 enumeration.
  ONVIF_SCHEMA_VALUE(IPv6NetworkInterfaceSetConfiguration, "tt:",
                     (element, std::optional<bool>,
                      Enabled)(element, std::optional<bool>,
                               AcceptRouterAdvert)(element, std::vector<PrefixedIPv6Address>,
                                                   Manual)(element, std::optional<IPV6DHCPCONFIGURATION>, DHCP))
};

// tt:Dot11PSKSet: the key (hexadecimal text, kept as read) and the pass phrase.
struct Dot11PSKSet {
  ONVIF_SCHEMA_VALUE(Dot11PSKSet,
                     "tt:", (element, std::optional<std::string>, Key)(element, std::optional<std::string>, Passphrase))
};

// tt:Dot11SecurityConfiguration.
struct Dot11SecurityConfiguration {
  // Dot1X is plain text, not a nested Dot1XConfiguration.
  ONVIF_SCHEMA_VALUE(Dot11SecurityConfiguration, "tt:",
                     (element, std::optional<DOT11SECURITYMODE>, Mode)(element, std::optional<DOT11CIPHER>, Algorithm)(
                         element, std::optional<Dot11PSKSet>, PSK)(element, std::optional<std::string>, Dot1X))
};

// tt:Dot11Configuration.
struct Dot11Configuration {
  // Priority is unsigned; Security nests Dot11SecurityConfiguration with its PSK set.
  ONVIF_SCHEMA_VALUE(Dot11Configuration, "tt:",
                     (element, std::optional<std::string>,
                      SSID)(element, std::optional<DOT11STATIONMODE>,
                            Mode)(element, std::optional<std::string>,
                                  Alias)(element, std::optional<std::uint32_t>,
                                         Priority)(element, std::optional<Dot11SecurityConfiguration>, Security))
};

// tt:TLSConfiguration.
struct TLSConfiguration {
  ONVIF_SCHEMA_VALUE(TLSConfiguration, "tt:", (element, std::optional<std::string>, CertificateID))
};

// tt:EAPMethodConfiguration.
struct EAPMethodConfiguration {
  // The field TLSConfiguration is typed onvif::TLSConfiguration because its name would otherwise
  // hide the struct inside this one.
  ONVIF_SCHEMA_VALUE(EAPMethodConfiguration, "tt:",
                     (element, std::optional<onvif::TLSConfiguration>,
                      TLSConfiguration)(element, std::optional<std::string>, Password))
};

// tt:NetworkInterface: one wireless configuration is kept from its extension.
struct NetworkInterface {
  // token is an attribute and everything else is a child element, with Dot11 inside Extension.
  ONVIF_SCHEMA_VALUE(NetworkInterface, "tt:",
                     (attribute, std::optional<std::string>,
                      token)(element, std::optional<bool>, Enabled)(element, std::optional<NetworkInterfaceInfo>, Info)(
                         element, std::optional<NetworkInterfaceLink>,
                         Link)(element, std::optional<IPv4NetworkInterface>,
                               IPv4)(element, std::optional<IPv6NetworkInterface>,
                                     IPv6)(element.InExtension(), std::optional<Dot11Configuration>, Dot11))
};

// tt:NetworkInterfaceSetConfiguration; its Extension element is always written.
struct NetworkInterfaceSetConfiguration {
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAlways};
  // Unlike NetworkInterface, Dot11 here is a list, so several wireless configurations can be held
  // and written at once.
  ONVIF_SCHEMA_VALUE(NetworkInterfaceSetConfiguration, "tt:",
                     (element, std::optional<bool>,
                      Enabled)(element, std::optional<NetworkInterfaceConnectionSetting>,
                               Link)(element, std::optional<int>,
                                     MTU)(element, std::optional<IPv4NetworkInterfaceSetConfiguration>,
                                          IPv4)(element, std::optional<IPv6NetworkInterfaceSetConfiguration>,
                                                IPv6)(element.InExtension(), std::vector<Dot11Configuration>, Dot11))
};

// tt:NetworkProtocol.
struct NetworkProtocol {
  // Port is a list of ints, so one protocol can carry several ports.
  ONVIF_SCHEMA_VALUE(NetworkProtocol, "tt:",
                     (element, std::optional<NETWORKPROTOCOLTYPE>, Name)(element, std::optional<bool>,
                                                                         Enabled)(element, std::vector<int>, Port))
};

// tt:IPAddressFilter.
struct IPAddressFilter {
  // Both address lists use the prefixed address types, so each entry carries its own prefix
  // length.
  ONVIF_SCHEMA_VALUE(IPAddressFilter, "tt:",
                     (element, std::optional<IPADDRESSFILTERTYPE>,
                      Type)(element, std::vector<PrefixedIPv4Address>,
                            IPv4Address)(element, std::vector<PrefixedIPv6Address>, IPv6Address))
};

// tt:Dot11Status.
struct Dot11Status {
  // Pair and group ciphers share the DOT11CIPHER enumeration; ActiveConfigAlias is plain text.
  ONVIF_SCHEMA_VALUE(Dot11Status, "tt:",
                     (element, std::optional<std::string>,
                      SSID)(element, std::optional<std::string>,
                            BSSID)(element, std::optional<DOT11CIPHER>,
                                   PairCipher)(element, std::optional<DOT11CIPHER>,
                                               GroupCipher)(element, std::optional<DOT11SIGNALSTRENGTH>,
                                                            SignalStrength)(element, std::optional<std::string>,
                                                                            ActiveConfigAlias))
};

// tt:Dot11Capabilities.
struct Dot11Capabilities {
  // Five independent optional flags.
  ONVIF_SCHEMA_VALUE(Dot11Capabilities, "tt:",
                     (element, std::optional<bool>, TKIP)(element, std::optional<bool>, ScanAvailableNetworks)(
                         element, std::optional<bool>,
                         MultipleConfiguration)(element, std::optional<bool>,
                                                AdHocStationMode)(element, std::optional<bool>, WEP))
};

// tt:Dot11AvailableNetworks (the schema spells the suite element "AuthAndMangementSuite").
struct Dot11AvailableNetworks {
  // The field keeps the schema's spelling because, without Named(), the field name is the element
  // name when read and written.
  ONVIF_SCHEMA_VALUE(Dot11AvailableNetworks, "tt:",
                     (element, std::optional<std::string>, SSID)(element, std::optional<std::string>, BSSID)(
                         element, std::vector<DOT11AUTHANDMANAGEMENTSUITE>,
                         AuthAndMangementSuite)(element, std::optional<DOT11CIPHER>,
                                                PairCipher)(element, std::optional<DOT11CIPHER>,
                                                            GroupCipher)(element, std::optional<DOT11SIGNALSTRENGTH>,
                                                                         SignalStrength))
};

// tt:HostnameInformation.
struct HostnameInformation {
  // FromDHCP and Name are independent optional fields, and both may be set.
  ONVIF_SCHEMA_VALUE(HostnameInformation,
                     "tt:", (element, std::optional<bool>, FromDHCP)(element, std::optional<std::string>, Name))
};

// tt:DynamicDNSInformation.
struct DynamicDNSInformation {
  ONVIF_SCHEMA_VALUE(DynamicDNSInformation, "tt:",
                     (element, std::optional<DYNAMICDNSTYPE>, Type)(element, std::optional<std::string>,
                                                                    Name)(element, std::optional<Duration>, TTL))
};

// tt:Dot1XConfiguration: one CA certificate ID (a later one replaces an earlier one).
struct Dot1XConfiguration {
  // EAPMethod is a plain int. EAPMethodConfiguration is typed onvif::EAPMethodConfiguration so
  // that the field of that name does not hide the struct.
  ONVIF_SCHEMA_VALUE(Dot1XConfiguration, "tt:",
                     (element, std::optional<std::string>,
                      Dot1XConfigurationToken)(element, std::optional<std::string>,
                                               Identity)(element, std::optional<std::string>, AnonymousID)(
                         element, std::optional<int>, EAPMethod)(element, std::optional<std::string>, CACertificateID)(
                         element, std::optional<onvif::EAPMethodConfiguration>, EAPMethodConfiguration))
};

// tt:DNSInformation: its lists compare position by position (the order of DNS servers matters).
struct DNSInformation {
  // FromDHCP does not clear either server list; DNSFromDHCP and DNSManual are both kept as read.
  ONVIF_SCHEMA_VALUE(DNSInformation, "tt:",
                     (element, std::optional<bool>,
                      FromDHCP)(element.Ordered(), std::vector<std::string>,
                                SearchDomain)(element.Ordered(), std::vector<IPAddress>,
                                              DNSFromDHCP)(element.Ordered(), std::vector<IPAddress>, DNSManual))
};

// tt:NetworkHost.
struct NetworkHost {
  // As with IPAddress, Type picks which of the three address members counts.
  ONVIF_SCHEMA_VALUE(NetworkHost, "tt:",
                     (element, std::optional<NETWORKHOSTTYPE>,
                      Type)(element, std::optional<std::string>,
                            IPv4Address)(element, std::optional<std::string>,
                                         IPv6Address)(element, std::optional<std::string>, DNSname))
  // A host of the given type whose matching address member holds `address`.
  NetworkHost(NETWORKHOSTTYPE type, const std::string& address);
  // The address that belongs to Type; "" when Type or that address is unset.
  std::string GetAddress() const;
  // True only when Type is set and its matching address member holds a value; a DNS host with only
  // IPv4Address set is not valid.
  bool IsValid() const;
};

// tt:NetworkGateway.
struct NetworkGateway {
  // Plain lists of address text; no Type picks between them.
  ONVIF_SCHEMA_VALUE(NetworkGateway, "tt:",
                     (element, std::vector<std::string>, IPv4Address)(element, std::vector<std::string>, IPv6Address))
};

// tt:NTPInformation.
struct NTPInformation {
  // Each NTP server is a NetworkHost, so its address is found through GetAddress.
  ONVIF_SCHEMA_VALUE(NTPInformation, "tt:",
                     (element, std::optional<bool>, FromDHCP)(element, std::vector<NetworkHost>,
                                                              NTPFromDHCP)(element, std::vector<NetworkHost>,
                                                                           NTPManual))
};

// tt:NetworkZeroConfiguration: further interfaces nest in its (always written) extension.
struct NetworkZeroConfiguration {
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAlways};
  // Additional holds further configurations of the same type, each of which may nest more, so the
  // tree can be of any depth.
  ONVIF_SCHEMA_VALUE(NetworkZeroConfiguration, "tt:",
                     (element, std::optional<std::string>, InterfaceToken)(element, std::optional<bool>, Enabled)(
                         element, std::vector<std::string>,
                         Addresses)(element.InExtension(), std::vector<NetworkZeroConfiguration>, Additional))
  // Depth first: this configuration, then each Additional entry with its own entries.
  std::optional<NetworkZeroConfiguration> FindByInterfaceToken(const std::string& token) const;
};

}  // namespace onvif
