/*
 * Defines the device-service value types through ONVIF_SCHEMA_DEFINE, plus the two members written
 * by hand: the Service constructor and DeviceServiceCapabilities::ToElement.
 */
#include "onvif/schema/device_service_values.hpp"

namespace onvif::device {

ONVIF_SCHEMA_DEFINE(Service)
ONVIF_SCHEMA_DEFINE(UserCredential)
ONVIF_SCHEMA_DEFINE(StorageConfigurationData)
ONVIF_SCHEMA_DEFINE(StorageConfiguration)
ONVIF_SCHEMA_DEFINE(NetworkCapabilities)
ONVIF_SCHEMA_DEFINE(SecurityCapabilities)
ONVIF_SCHEMA_DEFINE(SystemCapabilities)
ONVIF_SCHEMA_DEFINE(MiscCapabilities)
ONVIF_SCHEMA_DEFINE(DeviceServiceCapabilities)

Service::Service(const std::string& name_space, const std::string& address,
                 const std::optional<XmlElementValue>& capabilities, std::optional<OnvifVersion> version)
    : Namespace(name_space), XAddr(address), Version(version) {
  // The wrapper has no attributes and empty text. When no capabilities are given, Capabilities
  // stays unset rather than holding an empty wrapper.
  if (capabilities) Capabilities = XmlElementValue("tds:Capabilities", {}, "", {*capabilities});
}

XmlElementValue DeviceServiceCapabilities::ToElement(const std::string& name) const {
  // Blocks are appended in Network, Security, System, Misc order and unset blocks are skipped.
  // With all four unset, the result is an empty element named `name`.
  XmlElementValue element(name, {}, "", {});
  if (Network) element.children.push_back(Network->ToElement("tds:Network"));
  if (Security) element.children.push_back(Security->ToElement("tds:Security"));
  if (System) element.children.push_back(System->ToElement("tds:System"));
  if (Misc) element.children.push_back(Misc->ToElement("tds:Misc"));
  return element;
}

}  // namespace onvif::device
