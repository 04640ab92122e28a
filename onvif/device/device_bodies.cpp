// The request bodies of the device operations that take arguments. Each is the operation's element
// inside the SOAP Body, its pieces in the order of the ONVIF request message; texts are escaped,
// enumerations written as their schema texts (an enumerator without one throws before anything is
// sent), schema values by their own writers.
#include <boost/regex.hpp>

#include "onvif/device/device_client.hpp"
#include "onvif/schema/xml_writers.hpp"

namespace onvif::device {

namespace {

// Wraps the pieces in the operation's element inside the SOAP Body, in the order given. An empty
// piece adds nothing, so an absent optional simply drops out. For example, BodyOf("SetHostname",
// {"<tds:Name>cam</tds:Name>"}) yields
// "<s:Body><tds:SetHostname><tds:Name>cam</tds:Name></tds:SetHostname></s:Body>".
std::string BodyOf(const char* operation, std::initializer_list<std::string_view> pieces) {
  std::string body = absl::StrCat("<s:Body><tds:", operation, ">");
  for (const std::string_view piece : pieces) body.append(piece);
  absl::StrAppend(&body, "</tds:", operation, "></s:Body>");
  return body;
}

// A text element that is always written, also for an empty text.
std::string Text(const char* name, const std::string& value) {
  // Wrapping the text in an engaged optional sends required fields through the same escaping
  // writer as the optional ones. The element is then present even when the value is "".
  return ToXmlElement(name, std::optional<std::string>(value));
}

// A text written as it is: the caller passes an xs:dateTime.
std::string Verbatim(const char* name, const std::optional<std::string>& value) {
  // The text is not escaped, so it must already be a valid schema literal. An empty optional gives
  // an empty piece, which BodyOf skips.
  return value ? absl::StrCat("<", name, ">", *value, "</", name, ">") : std::string();
}

// Both true and false are written, using the schema boolean text from BoolToXmlText. A false flag
// is therefore sent explicitly rather than left out.
std::string Flag(const char* name, bool value) {
  return absl::StrCat("<", name, ">", BoolToXmlText(value), "</", name, ">");
}

// ToString gives the enumerator's schema text or throws. Because every body is built before any
// command exists, a bad enumerator aborts the call before anything reaches the network.
template <class E>
std::string Enum(const char* name, E value) {
  return absl::StrCat("<", name, ">", ToString(value), "</", name, ">");
}

}  // namespace

std::string DeviceClient::AddIPAddressFilterBody(const IPAddressFilter& IPAddressFilter) {
  // The schema value writes itself, with the element name prefixed by tds.
  return BodyOf("AddIPAddressFilter", {IPAddressFilter.ToXml("tds:IPAddressFilter")});
}

std::string DeviceClient::AddScopesBody(const std::vector<std::string>& ScopeItem) {
  // Each scope in the vector becomes one tds:ScopeItem element, in vector order.
  return BodyOf("AddScopes", {ToXmlElements("tds:ScopeItem", ScopeItem)});
}

std::string DeviceClient::CreateCertificateBody(const std::optional<std::string>& CertificateID,
                                                const std::optional<std::string>& Subject,
                                                const std::optional<std::string>& ValidNotBefore,
                                                const std::optional<std::string>& ValidNotAfter) {
  // All four fields are optional; each absent one contributes no element, so the body can hold
  // anywhere from none to all four.
  return BodyOf("CreateCertificate",
                {ToXmlElement("tds:CertificateID", CertificateID), ToXmlElement("tds:Subject", Subject),
                 ToXmlElement("tds:ValidNotBefore", ValidNotBefore), ToXmlElement("tds:ValidNotAfter", ValidNotAfter)});
}

std::string DeviceClient::CreateStorageConfigurationBody(const StorageConfigurationData& StorageConfiguration) {
  return BodyOf("CreateStorageConfiguration", {StorageConfiguration.ToXml("tds:StorageConfiguration")});
}

std::string DeviceClient::CreateUsersBody(const std::vector<User>& User) {
  // Each user is written by its own schema writer as a tds:User element.
  return BodyOf("CreateUsers", {ToXmlElements("tds:User", User)});
}

std::string DeviceClient::DeleteCertificatesBody(const std::vector<std::string>& CertificateID) {
  return BodyOf("DeleteCertificates", {ToXmlElements("tds:CertificateID", CertificateID)});
}

std::string DeviceClient::DeleteDot1XConfigurationBody(const std::vector<std::string>& Dot1XConfigurationToken) {
  return BodyOf("DeleteDot1XConfiguration", {ToXmlElements("tds:Dot1XConfigurationToken", Dot1XConfigurationToken)});
}

std::string DeviceClient::DeleteStorageConfigurationBody(const std::vector<std::string>& Token) {
  return BodyOf("DeleteStorageConfiguration", {ToXmlElements("tds:Token", Token)});
}

std::string DeviceClient::DeleteUsersBody(const std::vector<std::string>& Username) {
  return BodyOf("DeleteUsers", {ToXmlElements("tds:Username", Username)});
}

std::string DeviceClient::GetCapabilitiesBody(CAPABILITYCATEGORY Category) {
  // The category is always present. Its schema text comes from ToString, so an enumerator without
  // a text throws here.
  return BodyOf("GetCapabilities", {Enum("tds:Category", Category)});
}

std::string DeviceClient::GetCertificateInformationBody(const std::string& CertificateID) {
  // CertificateID is required, so it is written through Text even when empty.
  return BodyOf("GetCertificateInformation", {Text("tds:CertificateID", CertificateID)});
}

std::string DeviceClient::GetDot11StatusBody(const std::string& InterfaceToken) {
  return BodyOf("GetDot11Status", {Text("tds:InterfaceToken", InterfaceToken)});
}

std::string DeviceClient::GetDot1XConfigurationBody(const std::string& Dot1XConfigurationToken) {
  return BodyOf("GetDot1XConfiguration", {Text("tds:Dot1XConfigurationToken", Dot1XConfigurationToken)});
}

std::string DeviceClient::GetPkcs10RequestBody(const std::string& CertificateID,
                                               const std::optional<std::string>& Subject,
                                               const std::optional<BinaryData>& Attributes) {
  // CertificateID is always written, and Subject and Attributes only when present. This keeps the
  // order CertificateID, Subject, Attributes that the request message expects.
  return BodyOf("GetPkcs10Request", {Text("tds:CertificateID", CertificateID), ToXmlElement("tds:Subject", Subject),
                                     Attributes ? Attributes->ToXml("tds:Attributes") : std::string()});
}

std::string DeviceClient::GetServicesBody(bool IncludeCapability) {
  // IncludeCapability is always sent, including when it is false.
  return BodyOf("GetServices", {Flag("tds:IncludeCapability", IncludeCapability)});
}

std::string DeviceClient::GetStorageConfigurationBody(const std::string& Token) {
  return BodyOf("GetStorageConfiguration", {Text("tds:Token", Token)});
}

std::string DeviceClient::GetSystemLogBody(SYSTEMLOGTYPE LogType) {
  return BodyOf("GetSystemLog", {Enum("tds:LogType", LogType)});
}

std::string DeviceClient::LoadCACertificatesBody(const std::vector<Certificate>& CACertificate) {
  return BodyOf("LoadCACertificates", {ToXmlElements("tds:CACertificate", CACertificate)});
}

std::string DeviceClient::LoadCertificatesBody(const std::vector<Certificate>& NVTCertificate) {
  return BodyOf("LoadCertificates", {ToXmlElements("tds:NVTCertificate", NVTCertificate)});
}

std::string DeviceClient::LoadCertificateWithPrivateKeyBody(
    const std::vector<CertificateWithPrivateKey>& CertificateWithPrivateKey) {
  return BodyOf("LoadCertificateWithPrivateKey",
                {ToXmlElements("tds:CertificateWithPrivateKey", CertificateWithPrivateKey)});
}

std::string DeviceClient::RemoveIPAddressFilterBody(const IPAddressFilter& IPAddressFilter) {
  return BodyOf("RemoveIPAddressFilter", {IPAddressFilter.ToXml("tds:IPAddressFilter")});
}

std::string DeviceClient::RemoveScopesBody(const std::vector<std::string>& ScopeItem) {
  return BodyOf("RemoveScopes", {ToXmlElements("tds:ScopeItem", ScopeItem)});
}

// The bytes of each backup file that names its part by an href ("cid:id", or the id alone) travel
// as that MTOM part; the body keeps the xop:Include with its href and without content.
MtomBody DeviceClient::RestoreSystemBody(const std::vector<BackupFile>& BackupFiles) {
  // A function-local static, so the pattern is compiled once on first use. It skips blanks, then
  // "cid", blanks, ":" and blanks, and captures the rest as the content id.
  static const boost::regex content_id_pattern("[\\s]*cid[\\s]*:[\\s]*(.*)");
  // The copy is needed because the loop clears the inline bytes. The caller's vector keeps its
  // content.
  std::vector<BackupFile> files = BackupFiles;
  AttachmentMap attachments;
  for (BackupFile& file : files) {
    // A file without data, without an include, or with a missing or empty href is left unchanged.
    // It is then written by the BackupFile writer with whatever it holds.
    if (!file.Data || !file.Data->Include || !file.Data->Include->href || file.Data->Include->href->empty()) continue;
    std::string content_id = *file.Data->Include->href;
    boost::smatch match;
    // For example, "cid:backup1" or " cid : backup1" gives "backup1". An href without the cid form
    // does not match and is used as the id unchanged.
    if (boost::regex_search(content_id, match, content_id_pattern)) content_id = match[1].str();
    auto& bytes = file.Data->Include->Content;
    // The map key is the content id. If two files name the same id, the later file's bytes replace
    // the earlier ones.
    attachments[content_id].assign(bytes.begin(), bytes.end());
    // Clearing the bytes after copying them to the attachment leaves the xop:Include in the body
    // with only its href.
    bytes.clear();
  }
  // The body is written from the copied files, whose moved bytes are now empty. It is paired with
  // the attachments, which ToService turns into MTOM parts.
  return {BodyOf("RestoreSystem", {ToXmlElements("tds:BackupFiles", files)}), std::move(attachments)};
}

std::string DeviceClient::ScanAvailableDot11NetworksBody(const std::string& InterfaceToken) {
  return BodyOf("ScanAvailableDot11Networks", {Text("tds:InterfaceToken", InterfaceToken)});
}

std::string DeviceClient::SendAuxiliaryCommandBody(const std::string& AuxiliaryCommand) {
  return BodyOf("SendAuxiliaryCommand", {Text("tds:AuxiliaryCommand", AuxiliaryCommand)});
}

std::string DeviceClient::SetAccessPolicyBody(const BinaryData& PolicyFile) {
  return BodyOf("SetAccessPolicy", {PolicyFile.ToXml("tds:PolicyFile")});
}

std::string DeviceClient::SetCertificatesStatusBody(const std::vector<CertificateStatus>& CertificateStatus) {
  return BodyOf("SetCertificatesStatus", {ToXmlElements("tds:CertificateStatus", CertificateStatus)});
}

std::string DeviceClient::SetClientCertificateModeBody(bool Enabled) {
  return BodyOf("SetClientCertificateMode", {Flag("tds:Enabled", Enabled)});
}

std::string DeviceClient::SetDiscoveryModeBody(DISCOVERYMODE DiscoveryMode) {
  return BodyOf("SetDiscoveryMode", {Enum("tds:DiscoveryMode", DiscoveryMode)});
}

std::string DeviceClient::SetDNSBody(bool FromDHCP, const std::vector<std::string>& SearchDomain,
                                     const std::vector<IPAddress>& DNSManual) {
  // FromDHCP comes first, then every search domain and every manual DNS address, in vector order.
  return BodyOf("SetDNS", {Flag("tds:FromDHCP", FromDHCP), ToXmlElements("tds:SearchDomain", SearchDomain),
                           ToXmlElements("tds:DNSManual", DNSManual)});
}

std::string DeviceClient::SetDot1XConfigurationBody(const Dot1XConfiguration& Dot1XConfiguration) {
  return BodyOf("SetDot1XConfiguration", {Dot1XConfiguration.ToXml("tds:Dot1XConfiguration")});
}

std::string DeviceClient::SetDPAddressesBody(const std::vector<NetworkHost>& DPAddress) {
  return BodyOf("SetDPAddresses", {ToXmlElements("tds:DPAddress", DPAddress)});
}

std::string DeviceClient::SetDynamicDNSBody(DYNAMICDNSTYPE Type, const std::optional<std::string>& Name,
                                            const std::optional<Duration>& TTL) {
  // TTL goes through Verbatim because Duration::ToString already gives the xs:duration text. An
  // absent Name or TTL adds no element.
  return BodyOf("SetDynamicDNS", {Enum("tds:Type", Type), ToXmlElement("tds:Name", Name),
                                  TTL ? Verbatim("tds:TTL", TTL->ToString()) : std::string()});
}

std::string DeviceClient::SetHostnameBody(const std::string& Name) {
  return BodyOf("SetHostname", {Text("tds:Name", Name)});
}

std::string DeviceClient::SetHostnameFromDHCPBody(bool FromDHCP) {
  return BodyOf("SetHostnameFromDHCP", {Flag("tds:FromDHCP", FromDHCP)});
}

std::string DeviceClient::SetIPAddressFilterBody(const IPAddressFilter& IPAddressFilter) {
  return BodyOf("SetIPAddressFilter", {IPAddressFilter.ToXml("tds:IPAddressFilter")});
}

std::string DeviceClient::SetNetworkDefaultGatewayBody(const std::vector<std::string>& IPv4Address,
                                                       const std::vector<std::string>& IPv6Address) {
  return BodyOf("SetNetworkDefaultGateway",
                {ToXmlElements("tds:IPv4Address", IPv4Address), ToXmlElements("tds:IPv6Address", IPv6Address)});
}

std::string DeviceClient::SetNetworkInterfacesBody(const std::string& InterfaceToken,
                                                   const NetworkInterfaceSetConfiguration& NetworkInterface) {
  // The token precedes the configuration, as in the request message; the token is written even
  // when empty.
  return BodyOf("SetNetworkInterfaces",
                {Text("tds:InterfaceToken", InterfaceToken), NetworkInterface.ToXml("tds:NetworkInterface")});
}

std::string DeviceClient::SetNetworkProtocolsBody(const std::vector<NetworkProtocol>& NetworkProtocols) {
  return BodyOf("SetNetworkProtocols", {ToXmlElements("tds:NetworkProtocols", NetworkProtocols)});
}

std::string DeviceClient::SetNTPBody(bool FromDHCP, const std::vector<NetworkHost>& NTPManual) {
  return BodyOf("SetNTP", {Flag("tds:FromDHCP", FromDHCP), ToXmlElements("tds:NTPManual", NTPManual)});
}

std::string DeviceClient::SetRelayOutputSettingsBody(const std::string& RelayOutputToken,
                                                     const RelayOutputSettings& Properties) {
  return BodyOf("SetRelayOutputSettings",
                {Text("tds:RelayOutputToken", RelayOutputToken), Properties.ToXml("tds:Properties")});
}

std::string DeviceClient::SetRelayOutputStateBody(const std::string& RelayOutputToken, RELAYLOGICALSTATE LogicalState) {
  // An enumerator without a schema text throws only after Text has built the token piece, but
  // still before anything is sent.
  return BodyOf("SetRelayOutputState",
                {Text("tds:RelayOutputToken", RelayOutputToken), Enum("tds:LogicalState", LogicalState)});
}

std::string DeviceClient::SetRemoteDiscoveryModeBody(DISCOVERYMODE RemoteDiscoveryMode) {
  return BodyOf("SetRemoteDiscoveryMode", {Enum("tds:RemoteDiscoveryMode", RemoteDiscoveryMode)});
}

std::string DeviceClient::SetSystemDateAndTimeBody(DATETIMETYPE DateTimeType, bool DaylightSavings,
                                                   const std::optional<TimeZone>& TimeZone,
                                                   const std::optional<DateTime>& UTCDateTime) {
  // The order is DateTimeType, DaylightSavings, TimeZone, UTCDateTime. The two optional values are
  // left out when absent, while the type and flag are always written.
  return BodyOf("SetSystemDateAndTime",
                {Enum("tds:DateTimeType", DateTimeType), Flag("tds:DaylightSavings", DaylightSavings),
                 TimeZone ? TimeZone->ToXml("tds:TimeZone") : std::string(),
                 UTCDateTime ? UTCDateTime->ToXml("tds:UTCDateTime") : std::string()});
}

std::string DeviceClient::SetSystemFactoryDefaultBody(FACTORYDEFAULTTYPE FactoryDefault) {
  return BodyOf("SetSystemFactoryDefault", {Enum("tds:FactoryDefault", FactoryDefault)});
}

std::string DeviceClient::SetUserBody(const std::vector<User>& User) {
  // Each user in the vector becomes one tds:User element written by the schema writer.
  return BodyOf("SetUser", {ToXmlElements("tds:User", User)});
}

std::string DeviceClient::SetZeroConfigurationBody(const std::string& InterfaceToken, bool Enabled) {
  // The token and flag are both always present, with the token first.
  return BodyOf("SetZeroConfiguration", {Text("tds:InterfaceToken", InterfaceToken), Flag("tds:Enabled", Enabled)});
}

}  // namespace onvif::device
