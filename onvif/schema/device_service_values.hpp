/*
 * Declares the tds value types: Service entries, user credentials and storage configurations, and
 * the capability blocks of GetServiceCapabilities, whose members are all attributes. Most types
 * list their members through ONVIF_SCHEMA_VALUE. Service instead declares its four members and a
 * Fields() tuple by hand, because its constructor builds the Capabilities element itself. The four
 * attribute-only blocks each declare ONVIF_SCHEMA_TO_ELEMENT, and
 * DeviceServiceCapabilities::ToElement collects those forms under tds: names into one generic
 * XmlElementValue.
 */
#pragma once
// Values of the device service's own schema (tds): service entries, storage configurations and the
// attribute-only capability blocks of GetServiceCapabilities. Plain values
// (onvif/schema/fields.hpp): no shared state, safe to use from any thread.
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/capability_values.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace onvif::device {

// tds:Service. Written by hand because its constructor wraps the given capabilities element in a
// "tds:Capabilities" element instead of taking the members as they are.
struct Service {
  // Declaring the four-argument constructor removes the implicit default one. This brings it back,
  // leaving every member unset.
  Service() = default;
  // Namespace and XAddr as given; Capabilities, when given, becomes a "tds:Capabilities" element
  // holding a copy of it as its only child.
  Service(const std::string& name_space, const std::string& address, const std::optional<XmlElementValue>& capabilities,
          std::optional<OnvifVersion> version);
  // Uses the operations macro alone, so the members and their bindings below are written out by
  // hand rather than in a field list.
  ONVIF_SCHEMA_OPERATIONS(Service, "tds:")

  std::optional<std::string> Namespace;
  // Namespace and XAddr are copied from the constructor arguments, even when these are empty
  // strings.
  std::optional<std::string> XAddr;
  // Held as a generic element, so the capabilities of any service pass through without being
  // parsed into a typed block.
  std::optional<XmlElementValue> Capabilities;
  // The same OnvifVersion type that tt:SystemCapabilities uses for SupportedVersions.
  std::optional<OnvifVersion> Version;

  template <class = void>
  static constexpr auto Fields() {
    // Element order in this tuple is Namespace, XAddr, Capabilities, Version. Each binding pairs a
    // member pointer with its element name, which equals the member name.
    return std::make_tuple(schema::Bind(schema::element, "Namespace", kSchemaPrefix, &Service::Namespace),
                           schema::Bind(schema::element, "XAddr", kSchemaPrefix, &Service::XAddr),
                           schema::Bind(schema::element, "Capabilities", kSchemaPrefix, &Service::Capabilities),
                           schema::Bind(schema::element, "Version", kSchemaPrefix, &Service::Version));
  }
};

// tds:UserCredential.
struct UserCredential {
  // Both members are plain optional strings; the password is held as given.
  ONVIF_SCHEMA_VALUE(UserCredential, "tds:",
                     (element, std::optional<std::string>, UserName)(element, std::optional<std::string>, Password))
};

// tds:StorageConfigurationData.
struct StorageConfigurationData {
  // Mixes three elements with one attribute; the attribute keeps its lowercase schema name `type`.
  ONVIF_SCHEMA_VALUE(StorageConfigurationData, "tds:",
                     (element, std::optional<std::string>, LocalPath)(element, std::optional<std::string>, StorageUri)(
                         element, std::optional<UserCredential>, User)(attribute, std::optional<std::string>, type))
};

// tds:StorageConfiguration.
struct StorageConfiguration {
  // The token is an attribute and the data a nested element, so a configuration may carry a token
  // with no Data.
  ONVIF_SCHEMA_VALUE(StorageConfiguration, "tds:",
                     (attribute, std::optional<std::string>, token)(element, std::optional<StorageConfigurationData>,
                                                                    Data))
};

// tds:NetworkCapabilities (attributes only, self-closing).
struct NetworkCapabilities {
  // Dot1XConfigurations and NTP are counts, not flags. The TO_ELEMENT macro supplies the ToElement
  // that DeviceServiceCapabilities::ToElement calls with "tds:Network".
  ONVIF_SCHEMA_VALUE(NetworkCapabilities, "tds:",
                     (attribute, std::optional<bool>, IPFilter)(attribute, std::optional<bool>, ZeroConfiguration)(
                         attribute, std::optional<bool>,
                         IPVersion6)(attribute, std::optional<bool>,
                                     DynDNS)(attribute, std::optional<bool>,
                                             Dot11Configuration)(attribute, std::optional<int>, Dot1XConfigurations)(
                         attribute, std::optional<bool>, HostnameFromDHCP)(attribute, std::optional<int>,
                                                                           NTP)(attribute, std::optional<bool>, DHCPv6))
  ONVIF_SCHEMA_TO_ELEMENT(NetworkCapabilities)
};

// tds:SecurityCapabilities (attributes only, self-closing; SupportedEAPMethods always written).
struct SecurityCapabilities {
  // Named() maps the dotted attribute names to identifiers. SupportedEAPMethods is a plain vector
  // rather than an optional, so an empty list still produces the attribute. The three Max counts
  // are optional ints.
  ONVIF_SCHEMA_VALUE(
      SecurityCapabilities, "tds:",
      (attribute.Named("TLS1.0"), std::optional<bool>, TLS1_0)(attribute.Named("TLS1.1"), std::optional<bool>, TLS1_1)(
          attribute.Named("TLS1.2"), std::optional<bool>, TLS1_2)(attribute, std::optional<bool>, OnboardKeyGeneration)(
          attribute, std::optional<bool>, AccessPolicyConfig)(attribute, std::optional<bool>, DefaultAccessPolicy)(
          attribute, std::optional<bool>, Dot1X)(attribute, std::optional<bool>, RemoteUserHandling)(
          attribute.Named("X.509Token"), std::optional<bool>, X_509Token)(attribute, std::optional<bool>, SAMLToken)(
          attribute, std::optional<bool>, KerberosToken)(attribute, std::optional<bool>,
                                                         UsernameToken)(attribute, std::optional<bool>, HttpDigest)(
          attribute, std::optional<bool>, RELToken)(attribute.IntList(), std::vector<int>, SupportedEAPMethods)(
          attribute, std::optional<int>, MaxUsers)(attribute, std::optional<int>,
                                                   MaxUserNameLength)(attribute, std::optional<int>, MaxPasswordLength))
  ONVIF_SCHEMA_TO_ELEMENT(SecurityCapabilities)
};

// tds:SystemCapabilities (attributes only, self-closing).
struct SystemCapabilities {
  // The StorageConfiguration member is a flag that shares its name with the struct above; inside
  // this type the name means the member. MaxStorageConfigurations is the only count here.
  ONVIF_SCHEMA_VALUE(SystemCapabilities, "tds:",
                     (attribute, std::optional<bool>, DiscoveryResolve)(attribute, std::optional<bool>, DiscoveryBye)(
                         attribute, std::optional<bool>, RemoteDiscovery)(attribute, std::optional<bool>, SystemBackup)(
                         attribute, std::optional<bool>, SystemLogging)(attribute, std::optional<bool>,
                                                                        FirmwareUpgrade)(attribute, std::optional<bool>,
                                                                                         HttpFirmwareUpgrade)(
                         attribute, std::optional<bool>,
                         HttpSystemBackup)(attribute, std::optional<bool>,
                                           HttpSystemLogging)(attribute, std::optional<bool>, HttpSupportInformation)(
                         attribute, std::optional<bool>, StorageConfiguration)(attribute, std::optional<int>,
                                                                               MaxStorageConfigurations))
  ONVIF_SCHEMA_TO_ELEMENT(SystemCapabilities)
};

// tds:MiscCapabilities: the auxiliary commands are words of one attribute.
struct MiscCapabilities {
  // The vector is optional, so a missing attribute stays distinct from an attribute with no words.
  // Words() splits one attribute value into separate command strings.
  ONVIF_SCHEMA_VALUE(MiscCapabilities,
                     "tds:", (attribute.Words(), std::optional<std::vector<std::string>>, AuxiliaryCommands))
  ONVIF_SCHEMA_TO_ELEMENT(MiscCapabilities)
};

// tds:DeviceServiceCapabilities.
struct DeviceServiceCapabilities {
  // The field list names the same four blocks, in the same order, as the hand-written ToElement
  // below.
  ONVIF_SCHEMA_VALUE(DeviceServiceCapabilities, "tds:",
                     (element, std::optional<NetworkCapabilities>,
                      Network)(element, std::optional<SecurityCapabilities>,
                               Security)(element, std::optional<SystemCapabilities>,
                                         System)(element, std::optional<MiscCapabilities>, Misc))
  // A generic element whose children are the blocks' own ToElement forms.
  XmlElementValue ToElement(const std::string& name) const;
};

}  // namespace onvif::device
