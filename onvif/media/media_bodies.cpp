/*
 * Builds the SOAP bodies of media operations: each helper wraps its content in a media:Operation
 * element inside s:Body. The operation name comes from the caller and is inserted unescaped.
 * Required tokens go through XmlEscape, and optional tokens are handed to ToXmlElement.
 * Configuration and stream setup XML is inserted exactly as given.
 */
#include "onvif/media/media_bodies.hpp"

#include <absl/strings/str_cat.h>

#include "onvif/schema/xml_writers.hpp"
#include "utility/encoding.hpp"

namespace onvif::media::body {
namespace {

std::string Wrap(const char* operation, const std::string& content) {
  return absl::StrCat("<s:Body><media:", operation, ">", content, "</media:", operation, "></s:Body>");
}

std::string Element(const char* name, const std::string& text) {
  return absl::StrCat("<media:", name, ">", XmlEscape(text), "</media:", name, ">");
}

}  // namespace

// An operation without arguments becomes one empty element; for example, NoArgs("GetProfiles")
// gives <s:Body><media:GetProfiles/></s:Body>.
std::string NoArgs(const char* operation) { return absl::StrCat("<s:Body><media:", operation, "/></s:Body>"); }

std::string Token(const char* operation, const char* name, const std::string& token) {
  return Wrap(operation, Element(name, token));
}

std::string Options(const char* operation, const std::optional<std::string>& configurationToken,
                    const std::optional<std::string>& profileToken) {
  return Wrap(operation, absl::StrCat(ToXmlElement("media:ConfigurationToken", configurationToken),
                                      ToXmlElement("media:ProfileToken", profileToken)));
}

// ProfileToken is written before ConfigurationToken.
std::string Binding(const char* operation, const std::string& profileToken, const std::string& configurationToken) {
  return Wrap(operation,
              absl::StrCat(Element("ProfileToken", profileToken), Element("ConfigurationToken", configurationToken)));
}

std::string Create(const char* operation, const std::string& name, const std::optional<std::string>& token) {
  return Wrap(operation, absl::StrCat(Element("Name", name), ToXmlElement("media:Token", token)));
}

std::string Setter(const char* operation, const std::string& configurationXml) {
  // ForcePersistence is always sent, always as true, after the configuration XML.
  return Wrap(operation, absl::StrCat(configurationXml, "<media:ForcePersistence>true</media:ForcePersistence>"));
}

std::string Stream(const char* operation, const std::string& streamSetupXml, const std::string& profileToken) {
  return Wrap(operation, absl::StrCat(streamSetupXml, Element("ProfileToken", profileToken)));
}

}  // namespace onvif::media::body
