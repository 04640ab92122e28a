// Schema values against the official schemas: per family, sample reply elements that the offline
// validator accepts are parsed, compared with what they hold, written back, validated again and
// parsed back equal. A sample that is not schema-valid is a wrong sample.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "onvif/schema/capability_values.hpp"
#include "onvif/schema/device_service_values.hpp"
#include "onvif/schema/device_values.hpp"
#include "onvif/schema/event_values.hpp"
#include "onvif/schema/imaging_values.hpp"
#include "onvif/schema/network_values.hpp"
#include "onvif/schema/ptz_values.hpp"

namespace onvif {
namespace {

// Namespace declarations placed on the outer message's start tag, so that the prefixes used by the
// sample and its wrappers resolve when the message is validated. Each piece begins with a space,
// so the concatenation reads as a list of attributes after the element name. The round trip parses
// the sample element alone, without these declarations.
constexpr const char* kNamespaces =
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\" xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\""
    " xmlns:tns1=\"http://www.onvif.org/ver10/topics\" xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"";

// The offline ONVIF schema validator (testing/onvif-validator); the build gives its path.
std::string ValidatorPath() { return TAVORIN_ONVIF_VALIDATOR; }

// "valid", or the validator's complaints.
std::string Validate(const std::string& body) {
  // The process id keeps test processes run side by side from writing to the same file. Within one
  // process, Validate calls run one after another, so one name per process is enough.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("onvif-sample-" + std::to_string(::getpid()) + ".xml");
  // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
  // file before the validator reads it.
  std::ofstream(path) << body;
  // If popen fails, output stays empty, so the result is "" rather than "valid" and the caller's
  // comparison fails.
  std::string output;
  // Both paths are wrapped in single quotes for the shell. The validator's stderr is redirected
  // into the pipe, so its complaints become the returned text.
  if (FILE* pipe = ::popen(("'" + ValidatorPath() + "' '" + path.string() + "' 2>&1").c_str(), "r")) {
    // Only a read buffer; replies of any length are gathered over several reads.
    char buffer[4096];
    // The loop reads until fread returns 0, at end of output or on an error. Only the n bytes read
    // are appended, because the buffer holds no terminating NUL.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
  }
  // The file is removed only after pclose, which waits for the validator to exit. The exit status
  // pclose returns is not kept: only the printed text decides the result.
  std::filesystem::remove(path);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  // The trailing newlines and carriage returns have already been dropped, so a validator that
  // prints "valid\r\n" yields exactly "valid".
  return output;
}

// One sample: the value's element inside the operation's message element (`outer`, for example
// "tds:GetDNSResponse", with `inner` wrapper elements between them when the value sits deeper).
struct Sample {
  // Name of the operation's message element. It is written both as the start tag, with kNamespaces
  // attached, and as the end tag.
  std::string outer;
  // Text placed between the message's start tag and the value. It can open wrappers such as
  // trt:StreamSetup, or hold sibling elements the schema wants first, such as tptz:ProfileToken
  // before tptz:Velocity.
  std::string inner_open;
  // The sample value element as written. It is validated as it stands and is also the text handed
  // to round_trip.
  std::string element;
  // Must close whatever inner_open opened, and may add siblings the schema wants after the value,
  // such as wsnt:CurrentTime and wsnt:TerminationTime after tev:SubscriptionReference.
  std::string inner_close;
  // Parses the element, checks what it holds, writes it back and checks the round trip; returns
  // the written element.
  std::function<std::string(const std::string&)> round_trip;

  // Used twice per sample, once with the sample's element and once with the element round_trip
  // wrote. Both are checked inside the same surroundings.
  std::string Message(const std::string& value_element) const {
    // For outer "tds:GetDNSResponse" with empty inner parts, this gives "<tds:GetDNSResponse" +
    // namespaces + ">" + value + "</tds:GetDNSResponse>".
    return "<" + outer + kNamespaces + ">" + inner_open + value_element + inner_close + "</" + outer + ">";
  }
};

// T must be constructible from a pugi::xml_node, provide ToXml(name) and compare with ==. The
// sample element comes before the expect callback in the arguments, while inner_open and
// inner_close come last so that they can default to empty.
template <class T>
Sample Row(std::string outer, std::string element, std::function<void(const T&)> expect, std::string inner_open = "",
           std::string inner_close = "") {
  // expect is captured by value because the lambda is stored in a std::function and outlives this
  // call.
  auto round_trip = [expect](const std::string& text) {
    pugi::xml_document document;
    // A parse failure is recorded as a test failure, but the lambda goes on with whatever document
    // was loaded.
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    // The document element is the sample's own root, for example tds:DNSInformation, not the
    // message around it.
    const pugi::xml_node node = document.document_element();
    // The value is read directly from the element's node, the same way the library reads it out of
    // a reply.
    const T value(node);
    // An ASSERT inside expect returns only from the expect callback, so writing and re-reading
    // still run after a failed assertion there.
    expect(value);
    // The value is written under the sample's own qualified name, so the written text fits the
    // same slot in Message and is validated under the same name.
    std::string written = value.ToXml(node.name());
    pugi::xml_document again;
    // The written text must parse again on its own, just like the sample did.
    EXPECT_TRUE(again.load_string(written.c_str())) << written;
    // Reading the written element back must give a value equal to the first one. Otherwise some
    // field was dropped or changed when writing.
    EXPECT_TRUE(T(again.document_element()) == value) << written;
    // Returned so the caller can validate the written form against the schema as well.
    return written;
  };
  // The braces fill Sample in field order: outer, inner_open, element, inner_close, round_trip.
  // This differs from the order of Row's parameters.
  return {std::move(outer), std::move(inner_open), std::move(element), std::move(inner_close), round_trip};
}

// For each sample it runs, in this order: validate the sample as given, round-trip it through T,
// and validate what was written.
void CheckSamples(const std::vector<Sample>& samples) {
  // Stops the test at once when the validator is not at its path, so no sample is blamed for a
  // missing tool.
  ASSERT_TRUE(std::filesystem::exists(ValidatorPath())) << "missing " << ValidatorPath();
  for (const Sample& sample : samples) {
    // Failures inside the loop, including those from round_trip and the expect callbacks, are
    // labelled with the message element's name.
    SCOPED_TRACE(sample.outer);
    // The sample as given must be schema-valid. A complaint here means the sample is wrong, not
    // the reader.
    EXPECT_EQ(Validate(sample.Message(sample.element)), "valid");
    // Reading, the value checks and the written-form round trip all happen here, between the two
    // validations.
    const std::string written = sample.round_trip(sample.element);
    // Writing must also produce schema-valid XML, which includes keeping child elements in the
    // order the schema requires.
    EXPECT_EQ(Validate(sample.Message(written)), "valid") << written;
  }
}

// A single GetCapabilities sample that fills most branches, including nested Extension elements,
// so each branch's reader is exercised.
TEST(SchemaSamples, Capabilities) {
  CheckSamples({
      Row<Capabilities>(
          "tds:GetCapabilitiesResponse",
          "<tds:Capabilities><tt:Analytics><tt:XAddr>http://192.0.2.1/analytics</tt:XAddr><tt:RuleSupport>true"
          "</tt:RuleSupport><tt:AnalyticsModuleSupport>0</tt:AnalyticsModuleSupport></tt:Analytics><tt:Device>"
          "<tt:XAddr>http://192.0.2.1/onvif/device_service?a=1&amp;b=2</tt:XAddr><tt:Network><tt:IPFilter>true"
          "</tt:IPFilter><tt:ZeroConfiguration>false</tt:ZeroConfiguration><tt:IPVersion6>true</tt:IPVersion6>"
          "<tt:DynDNS>false</tt:DynDNS><tt:Extension><tt:Dot11Configuration>true</tt:Dot11Configuration>"
          "</tt:Extension></tt:Network><tt:System><tt:DiscoveryResolve>true</tt:DiscoveryResolve><tt:DiscoveryBye>"
          "true</tt:DiscoveryBye><tt:RemoteDiscovery>false</tt:RemoteDiscovery><tt:SystemBackup>false"
          "</tt:SystemBackup><tt:SystemLogging>true</tt:SystemLogging><tt:FirmwareUpgrade>true</tt:FirmwareUpgrade>"
          "<tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tt:SupportedVersions>"
          "<tt:SupportedVersions><tt:Major>16</tt:Major><tt:Minor>12</tt:Minor></tt:SupportedVersions><tt:Extension>"
          "<tt:HttpFirmwareUpgrade>true</tt:HttpFirmwareUpgrade><tt:HttpSupportInformation>false"
          "</tt:HttpSupportInformation></tt:Extension></tt:System><tt:IO><tt:InputConnectors>2</tt:InputConnectors>"
          "<tt:RelayOutputs>1</tt:RelayOutputs></tt:IO><tt:Security><tt:TLS1.1>true</tt:TLS1.1><tt:TLS1.2>true"
          "</tt:TLS1.2><tt:OnboardKeyGeneration>false</tt:OnboardKeyGeneration><tt:AccessPolicyConfig>false"
          "</tt:AccessPolicyConfig><tt:X.509Token>false</tt:X.509Token><tt:SAMLToken>false</tt:SAMLToken>"
          "<tt:KerberosToken>false</tt:KerberosToken><tt:RELToken>false</tt:RELToken><tt:Extension><tt:TLS1.0>false"
          "</tt:TLS1.0><tt:Extension><tt:Dot1X>true</tt:Dot1X><tt:SupportedEAPMethod>13</tt:SupportedEAPMethod>"
          "<tt:RemoteUserHandling>false</tt:RemoteUserHandling></tt:Extension></tt:Extension></tt:Security>"
          "</tt:Device><tt:Events><tt:XAddr>http://192.0.2.1/events</tt:XAddr><tt:WSSubscriptionPolicySupport>true"
          "</tt:WSSubscriptionPolicySupport><tt:WSPullPointSupport>true</tt:WSPullPointSupport>"
          "<tt:WSPausableSubscriptionManagerInterfaceSupport>false</tt:WSPausableSubscriptionManagerInterfaceSupport>"
          "</tt:Events><tt:Imaging><tt:XAddr>http://192.0.2.1/imaging</tt:XAddr></tt:Imaging><tt:Media><tt:XAddr>"
          "http://192.0.2.1/media</tt:XAddr><tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast>"
          "<tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities>"
          "<tt:Extension><tt:ProfileCapabilities><tt:MaximumNumberOfProfiles>5</tt:MaximumNumberOfProfiles>"
          "</tt:ProfileCapabilities></tt:Extension></tt:Media><tt:PTZ><tt:XAddr>http://192.0.2.1/ptz</tt:XAddr>"
          "</tt:PTZ><tt:Extension><tt:DeviceIO><tt:XAddr>http://192.0.2.1/io</tt:XAddr><tt:VideoSources>1</"
          "tt:VideoSources>"
          "<tt:VideoOutputs>0</tt:VideoOutputs><tt:AudioSources>1</tt:AudioSources><tt:AudioOutputs>0"
          "</tt:AudioOutputs><tt:RelayOutputs>1</tt:RelayOutputs></tt:DeviceIO><tt:Recording><tt:XAddr>"
          "http://192.0.2.1/recording</tt:XAddr><tt:ReceiverSource>false</tt:ReceiverSource><tt:MediaProfileSource>"
          "true</tt:MediaProfileSource><tt:DynamicRecordings>false</tt:DynamicRecordings><tt:DynamicTracks>false"
          "</tt:DynamicTracks><tt:MaxStringLength>64</tt:MaxStringLength></tt:Recording><tt:Receiver><tt:XAddr>"
          "http://192.0.2.1/receiver</tt:XAddr><tt:RTP_Multicast>false</tt:RTP_Multicast><tt:RTP_TCP>true</tt:RTP_TCP>"
          "<tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP><tt:SupportedReceivers>2</tt:SupportedReceivers>"
          "<tt:MaximumRTSPURILength>256</tt:MaximumRTSPURILength></tt:Receiver></tt:Extension>"
          "</tds:Capabilities>",
          [](const Capabilities& c) {
            // The ASSERT returns from this callback when any of these optional parts is missing,
            // so the dereferences below are not reached.
            ASSERT_TRUE(c.Device && c.Device->System && c.Device->Security && c.Media && c.Receiver && c.Recording);
            // The sample's "&amp;" comes back as a plain "&" in the stored address.
            EXPECT_EQ(c.Device->XAddr, "http://192.0.2.1/onvif/device_service?a=1&b=2");
            // The sample writes this as "0", an xs:boolean spelling, and it must read as false.
            EXPECT_EQ(c.Analytics->AnalyticsModuleSupport, false);
            EXPECT_EQ(c.Device->Network->Dot11Configuration, true);  // read from its Extension
            // Both SupportedVersions elements are kept, not just the last one read.
            EXPECT_EQ(c.Device->System->SupportedVersions.size(), 2u);
            // HttpFirmwareUpgrade sits in the System element's Extension, yet it is stored on the
            // System value.
            EXPECT_EQ(c.Device->System->HttpFirmwareUpgrade, true);
            // An element the sample leaves out stays unset, rather than defaulting to false.
            EXPECT_EQ(c.Device->System->HttpSystemBackup, std::nullopt);
            // TLS1.0 sits in Security's first Extension. The dot in the element name becomes an
            // underscore in the field.
            EXPECT_EQ(c.Device->Security->TLS1_0, false);
            // SupportedEAPMethod sits two Extension levels down and is kept as a list.
            EXPECT_EQ(c.Device->Security->SupportedEAPMethod, std::vector<int>{13});
            // MaximumNumberOfProfiles, taken from the Media Extension's ProfileCapabilities, is 5.
            EXPECT_EQ(c.Media->ProfileCapabilities, ProfileCapabilities(5));
            // Read from the top-level Extension's Receiver element.
            EXPECT_EQ(c.Receiver->MaximumRTSPURILength, 256);
            // The sample has no Display element, so the field stays unset.
            EXPECT_EQ(c.Display, std::nullopt);
            // With SupportedVersions 2.60 and 16.12 in the sample, the version expected is the
            // triple (16, 1, 2).
            EXPECT_EQ(c.GetOnvifVersion(), VersionTriple(16, 1, 2));
          }),
  });
}

// Network configuration values from device management replies.
TEST(SchemaSamples, Network) {
  CheckSamples({
      // The Extension with its Dot11 child is left out: the schema wants an InterfaceType before it,
      // which the value does not keep (see SchemaValues.NetworkInterfaceReadsDot11FromItsExtension).
      Row<NetworkInterface>(
          "tds:GetNetworkInterfacesResponse",
          "<tds:NetworkInterfaces token=\"eth0\"><tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name>"
          "<tt:HwAddress>00:11:22:33:44:55</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info><tt:Link><tt:AdminSettings>"
          "<tt:AutoNegotiation>true</tt:AutoNegotiation><tt:Speed>100</tt:Speed><tt:Duplex>Full</tt:Duplex>"
          "</tt:AdminSettings><tt:OperSettings><tt:AutoNegotiation>true</tt:AutoNegotiation><tt:Speed>100</tt:Speed>"
          "<tt:Duplex>Half</tt:Duplex></tt:OperSettings><tt:InterfaceType>6</tt:InterfaceType></tt:Link><tt:IPv4>"
          "<tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual><tt:Address>192.0.2.10</tt:Address><tt:PrefixLength>"
          "24</tt:PrefixLength></tt:Manual><tt:Manual><tt:Address>192.0.2.11</tt:Address><tt:PrefixLength>24"
          "</tt:PrefixLength></tt:Manual><tt:LinkLocal><tt:Address>169.254.1.2</tt:Address><tt:PrefixLength>16"
          "</tt:PrefixLength></tt:LinkLocal><tt:DHCP>false</tt:DHCP></tt:Config></tt:IPv4><tt:IPv6><tt:Enabled>false"
          "</tt:Enabled><tt:Config><tt:AcceptRouterAdvert>true</tt:AcceptRouterAdvert><tt:DHCP>Stateless</tt:DHCP>"
          "<tt:FromRA><tt:Address>2001:db8::1</tt:Address><tt:PrefixLength>64</tt:PrefixLength></tt:FromRA>"
          "</tt:Config></tt:IPv6></tds:NetworkInterfaces>",
          [](const NetworkInterface& n) {
            // The token comes from an attribute, not from a child element.
            EXPECT_EQ(n.token, "eth0");
            ASSERT_TRUE(n.Link && n.IPv4 && n.IPv4->Config && n.IPv6 && n.IPv6->Config);
            // AdminSettings says Full and OperSettings says Half, so this checks that OperSettings
            // is read from its own element.
            EXPECT_EQ(n.Link->OperSettings->Duplex, DUPLEX::Half);
            // Both Manual addresses are kept, in a list.
            EXPECT_EQ(n.IPv4->Config->Manual.size(), 2u);
            // The link-local address and its prefix of 16 are read as a single pair.
            EXPECT_EQ(n.IPv4->Config->LinkLocal, PrefixedIPv4Address("169.254.1.2", 16));
            // The IPv6 DHCP text "Stateless" maps to its enum value.
            EXPECT_EQ(n.IPv6->Config->DHCP, IPV6DHCPCONFIGURATION::Stateless);
            // Addresses from router advertisements are kept as address and prefix pairs.
            EXPECT_EQ(n.IPv6->Config->FromRA, std::vector<PrefixedIPv6Address>{PrefixedIPv6Address("2001:db8::1", 64)});
            // Without the Extension in the sample, no Dot11 entry is read.
            EXPECT_EQ(n.Dot11, std::nullopt);
          }),
      Row<DNSInformation>(
          "tds:GetDNSResponse",
          "<tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP><tt:SearchDomain>example.com</tt:SearchDomain>"
          "<tt:SearchDomain>lab.example.com</tt:SearchDomain><tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>"
          "192.0.2.53</tt:IPv4Address></tt:DNSManual><tt:DNSManual><tt:Type>IPv6</tt:Type><tt:IPv6Address>"
          "2001:db8::53</tt:IPv6Address></tt:DNSManual></tds:DNSInformation>",
          [](const DNSInformation& d) {
            // Both search domains are kept in document order.
            EXPECT_EQ(d.SearchDomain, (std::vector<std::string>{"example.com", "lab.example.com"}));
            // The ASSERT guards the index used on the next line.
            ASSERT_EQ(d.DNSManual.size(), 2u);
            // For the second entry, whose Type is IPv6, GetAddress gives the IPv6Address text.
            EXPECT_EQ(d.DNSManual[1].GetAddress(), "2001:db8::53");
            // The sample has FromDHCP false and no DNSFromDHCP elements, so that list is empty.
            EXPECT_TRUE(d.DNSFromDHCP.empty());
          }),
      Row<NTPInformation>("tds:GetNTPResponse",
                          "<tds:NTPInformation><tt:FromDHCP>true</tt:FromDHCP><tt:NTPFromDHCP><tt:Type>DNS</tt:Type>"
                          "<tt:DNSname>pool.example.com</tt:DNSname></tt:NTPFromDHCP><tt:NTPManual><tt:Type>IPv4"
                          "</tt:Type><tt:IPv4Address>192.0.2.123</tt:IPv4Address></tt:NTPManual></tds:NTPInformation>",
                          [](const NTPInformation& n) {
                            // A host of type DNS keeps its DNSname.
                            EXPECT_EQ(n.NTPFromDHCP,
                                      std::vector<NetworkHost>{NetworkHost(NETWORKHOSTTYPE::DNS, "pool.example.com")});
                            // at(0) throws if no manual server was read, and gtest reports the
                            // exception as a failure.
                            EXPECT_TRUE(n.NTPManual.at(0).IsValid());
                          }),
      Row<IPAddressFilter>(
          "tds:GetIPAddressFilterResponse",
          "<tds:IPAddressFilter><tt:Type>Deny</tt:Type><tt:IPv4Address><tt:Address>198.51.100.0</tt:Address>"
          "<tt:PrefixLength>24</tt:PrefixLength></tt:IPv4Address><tt:IPv6Address><tt:Address>2001:db8::</tt:Address>"
          "<tt:PrefixLength>32</tt:PrefixLength></tt:IPv6Address></tds:IPAddressFilter>",
          [](const IPAddressFilter& f) {
            // "Deny" maps to its filter type.
            EXPECT_EQ(f.Type, IPADDRESSFILTERTYPE::Deny);
            // The IPv6 prefix length, 32, is kept separately from the IPv4 entry's 24.
            EXPECT_EQ(f.IPv6Address.at(0).PrefixLength, 32);
          }),
      Row<NetworkZeroConfiguration>(
          "tds:GetZeroConfigurationResponse",
          "<tds:ZeroConfiguration><tt:InterfaceToken>eth0</tt:InterfaceToken><tt:Enabled>true</tt:Enabled>"
          "<tt:Addresses>169.254.3.4</tt:Addresses><tt:Extension><tt:Additional><tt:InterfaceToken>wlan0"
          "</tt:InterfaceToken><tt:Enabled>false</tt:Enabled></tt:Additional></tt:Extension></tds:ZeroConfiguration>",
          [](const NetworkZeroConfiguration& z) {
            // Additional interfaces come from the Extension's Additional elements.
            ASSERT_EQ(z.Additional.size(), 1u);
            // The lookup finds wlan0 among the additional entries, and its Enabled is false.
            EXPECT_EQ(z.FindByInterfaceToken("wlan0")->Enabled, false);
            // A token that matches no entry yields nullopt.
            EXPECT_EQ(z.FindByInterfaceToken("eth9"), std::nullopt);
          }),
  });
}

// Device management values: date and time, users, certificates and relay outputs.
TEST(SchemaSamples, DeviceManagement) {
  CheckSamples({
      Row<SystemDateTime>(
          "tds:GetSystemDateAndTimeResponse",
          "<tds:SystemDateAndTime><tt:DateTimeType>NTP</tt:DateTimeType><tt:DaylightSavings>true"
          "</tt:DaylightSavings><tt:TimeZone><tt:TZ>CET-1CEST,M3.5.0,M10.5.0/3</tt:TZ></tt:TimeZone><tt:UTCDateTime>"
          "<tt:Time><tt:Hour>12</tt:Hour><tt:Minute>30</tt:Minute><tt:Second>45</tt:Second></tt:Time><tt:Date>"
          "<tt:Year>2024</tt:Year><tt:Month>2</tt:Month><tt:Day>29</tt:Day></tt:Date></tt:UTCDateTime>"
          "<tt:LocalDateTime><tt:Time><tt:Hour>13</tt:Hour><tt:Minute>30</tt:Minute><tt:Second>45</tt:Second>"
          "</tt:Time><tt:Date><tt:Year>2024</tt:Year><tt:Month>2</tt:Month><tt:Day>29</tt:Day></tt:Date>"
          "</tt:LocalDateTime></tds:SystemDateAndTime>",
          [](const SystemDateTime& t) {
            // "NTP" maps to its date-time type.
            EXPECT_EQ(t.DateTimeType, DATETIMETYPE::NTP);
            // The UTC date and time, a leap day, become a single timestamp.
            EXPECT_EQ(t.GetUtcTime(), boost::posix_time::time_from_string("2024-02-29 12:30:45"));
            // Local time is 13:30:45 against UTC 12:30:45, one hour ahead. The test requires only
            // that the offset is positive.
            EXPECT_GT(t.GetUtcOffset(), 0);
            // The TZ text must yield a POSIX time zone.
            EXPECT_TRUE(t.TimeZone->GetPosixTimeZone());
          }),
      Row<User>("tds:GetUsersResponse",
                "<tds:User><tt:Username>admin</tt:Username><tt:UserLevel>Administrator</tt:UserLevel></tds:User>",
                [](const User& u) { EXPECT_EQ(u, User("admin", std::nullopt, USERLEVEL::Administrator)); }),
      Row<CertificateInformation>(
          "tds:GetCertificateInformationResponse",
          "<tds:CertificateInformation><tt:CertificateID>cert-1</tt:CertificateID><tt:IssuerDN>CN=ca</tt:IssuerDN>"
          "<tt:SubjectDN>CN=cam &amp; co</tt:SubjectDN><tt:KeyUsage Critical=\"true\">digitalSignature</tt:KeyUsage>"
          "<tt:ExtendedKeyUsage Critical=\"false\">serverAuth</tt:ExtendedKeyUsage><tt:KeyLength>2048</tt:KeyLength>"
          "<tt:Version>3</tt:Version><tt:SerialNum>01AF</tt:SerialNum><tt:SignatureAlgorithm>sha256WithRSAEncryption"
          "</tt:SignatureAlgorithm><tt:Validity><tt:From>2024-01-01T00:00:00Z</tt:From><tt:Until>"
          "2034-01-01T00:00:00Z</tt:Until></tt:Validity></tds:CertificateInformation>",
          [](const CertificateInformation& c) {
            // The escaped ampersand in the subject's DN comes back unescaped.
            EXPECT_EQ(c.SubjectDN, "CN=cam & co");
            // KeyUsage keeps its text together with its Critical attribute, which is true here.
            EXPECT_EQ(c.KeyUsage, CertificateUsage("digitalSignature", true));
            // The Validity bounds are compared as the text the sample gives.
            EXPECT_EQ(c.Validity, DateTimeRange("2024-01-01T00:00:00Z", "2034-01-01T00:00:00Z"));
          }),
      Row<Certificate>("tds:GetCertificatesResponse",
                       "<tds:NvtCertificate><tt:CertificateID>cert-1</tt:CertificateID><tt:Certificate xmlns:xmime="
                       "\"http://www.w3.org/2005/05/xmlmime\" xmime:contentType=\"application/pkix-cert\"><tt:Data>"
                       "AAECAw==</tt:Data></tt:Certificate></tds:NvtCertificate>",
                       [](const Certificate& c) {
                         // The Data text is read into the bytes 0, 1, 2, 3, together with the
                         // xmime:contentType attribute.
                         EXPECT_EQ(c.CertificateData, BinaryData(Bytes{0, 1, 2, 3}, "application/pkix-cert"));
                       }),
      Row<RelayOutput>("tds:GetRelayOutputsResponse",
                       "<tds:RelayOutputs token=\"R1\"><tt:Properties><tt:Mode>Monostable</tt:Mode><tt:DelayTime>"
                       "PT1.5S</tt:DelayTime><tt:IdleState>closed</tt:IdleState></tt:Properties></tds:RelayOutputs>",
                       [](const RelayOutput& r) {
                         // DelayTime "PT1.5S" must equal Duration(0, 0, 0, 0, 0, 1, 500), and the
                         // idle state "closed" maps to Closed.
                         EXPECT_EQ(r.Properties,
                                   RelayOutputSettings(RELAYMODE::Monostable, Duration(0, 0, 0, 0, 0, 1, 500),
                                                       RELAYIDLESTATE::Closed));
                       }),
  });
}

// Device service values: a GetServices entry and the device's service capabilities, both read from
// attributes.
TEST(SchemaSamples, DeviceService) {
  CheckSamples({
      Row<device::Service>(
          "tds:GetServicesResponse",
          "<tds:Service><tds:Namespace>http://www.onvif.org/ver10/events/wsdl</tds:Namespace><tds:XAddr>"
          "http://192.0.2.1/events</tds:XAddr><tds:Capabilities><tev:Capabilities WSPullPointSupport=\"true\" "
          "MaxPullPoints=\"10\"/></tds:Capabilities><tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor>"
          "</tds:Version></tds:Service>",
          [](const device::Service& s) {
            // Only the two attributes the sample sets are filled; the rest stay unset.
            const event::Capabilities events(std::nullopt, true, std::nullopt, std::nullopt, 10, std::nullopt);
            // The whole Service is compared, including its Capabilities as an element written from
            // the events value and its Version 2.60.
            EXPECT_EQ(s, device::Service("http://www.onvif.org/ver10/events/wsdl", "http://192.0.2.1/events",
                                         events.ToElement("tev:Capabilities"), OnvifVersion(2, 60)));
          }),
      Row<device::DeviceServiceCapabilities>(
          "tds:GetServiceCapabilitiesResponse",
          "<tds:Capabilities><tds:Network IPFilter=\"true\" NTP=\"2\" Dot1XConfigurations=\"0\"/><tds:Security "
          "TLS1.2=\"true\" X.509Token=\"false\" SupportedEAPMethods=\"13 25\" MaxUsers=\"8\"/><tds:System "
          "DiscoveryBye=\"true\" HttpSupportInformation=\"false\" MaxStorageConfigurations=\"8\"/><tds:Misc "
          "AuxiliaryCommands=\"tt:Wiper|On tt:IRLamp|Auto\"/></tds:Capabilities>",
          [](const device::DeviceServiceCapabilities& c) {
            // The ASSERT guards the four dereferences below.
            ASSERT_TRUE(c.Network && c.Security && c.System && c.Misc);
            // The attribute text "2" is read as an integer.
            EXPECT_EQ(c.Network->NTP, 2);
            // The space-separated list "13 25" becomes two integers, in order.
            EXPECT_EQ(c.Security->SupportedEAPMethods, (std::vector<int>{13, 25}));
            // The attribute X.509Token maps to the field X_509Token.
            EXPECT_EQ(c.Security->X_509Token, false);
            // AuxiliaryCommands is split at spaces, so each entry keeps its "|" part.
            EXPECT_EQ(c.Misc->AuxiliaryCommands, (std::vector<std::string>{"tt:Wiper|On", "tt:IRLamp|Auto"}));
            // Writing produces one child element for each of the four parts read.
            EXPECT_EQ(c.ToElement("tds:Capabilities").children.size(), 4u);
          }),
  });
}

// Event service values: a subscription reference, capabilities, a topic set and a filter.
TEST(SchemaSamples, Events) {
  CheckSamples({
      Row<EndpointReferenceType>(
          "tev:CreatePullPointSubscriptionResponse",
          "<tev:SubscriptionReference><wsa:Address>http://192.0.2.1/events/sub?id=1&amp;x=2</wsa:Address>"
          "<wsa:ReferenceParameters><dom0:SubscriptionId xmlns:dom0=\"http://www.example.com/dom0\">42"
          "</dom0:SubscriptionId></wsa:ReferenceParameters></tev:SubscriptionReference>",
          [](const EndpointReferenceType& r) {
            // The address's "&amp;" is unescaped when read.
            EXPECT_EQ(r.Address, "http://192.0.2.1/events/sub?id=1&x=2");
            // The reference parameter keeps its own dom0 namespace as a child element.
            ASSERT_EQ(r.ReferenceParameters.children.size(), 1u);
            // The ASSERT above makes indexing the first child safe here.
            EXPECT_EQ(r.ReferenceParameters.children[0].text, "42");
          },
          "",
          "<wsnt:CurrentTime>2024-02-29T12:30:45Z</wsnt:CurrentTime><wsnt:TerminationTime>2024-02-29T12:40:45Z"
          "</wsnt:TerminationTime>"),
      Row<event::Capabilities>("tev:GetServiceCapabilitiesResponse",
                               "<tev:Capabilities WSSubscriptionPolicySupport=\"false\" WSPullPointSupport=\"true\" "
                               "MaxNotificationProducers=\"4\" MaxPullPoints=\"10\" "
                               "PersistentNotificationStorage=\"false\"/>",
                               [](const event::Capabilities& c) {
                                 // The attribute the sample leaves out, third in the constructor's
                                 // arguments, stays unset, and all six parts must match.
                                 EXPECT_EQ(c, event::Capabilities(false, true, std::nullopt, 4, 10, false));
                               }),
      Row<TopicSetType>(
          "tev:GetEventPropertiesResponse",
          "<wstop:TopicSet><tns1:Device wstop:topic=\"true\"><Trigger wstop:topic=\"true\"><DigitalInput "
          "wstop:topic=\"true\"><tt:MessageDescription IsProperty=\"true\"><tt:Source><tt:SimpleItemDescription "
          "Name=\"InputToken\" Type=\"tt:ReferenceToken\"/></tt:Source><tt:Data><tt:SimpleItemDescription "
          "Name=\"LogicalState\" Type=\"xs:boolean\"/></tt:Data></tt:MessageDescription></DigitalInput></Trigger>"
          "</tns1:Device></wstop:TopicSet>",
          [](const TopicSetType& t) {
            // Trigger and DigitalInput have no prefix in the sample and are reached through fixed
            // members.
            const MessageDescription& m = t.Device.Trigger.DigitalInput.MessageDescription;
            // IsProperty is read from the attribute.
            EXPECT_TRUE(m.IsProperty);
            // Only the Data entry is guarded here; the Source entry is not checked.
            ASSERT_EQ(m.Data.size(), 1u);
            // at(0) throws if the Data entry has no SimpleItemDescription.
            EXPECT_EQ(m.Data[0].SimpleItemDescription.at(0).Type, "xs:boolean");
          },
          "<tev:TopicNamespaceLocation>http://www.onvif.org/onvif/ver10/topics/topicns.xml</tev:TopicNamespaceLocation>"
          "<wsnt:FixedTopicSet>true</wsnt:FixedTopicSet>",
          "<wsnt:TopicExpressionDialect>http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete"
          "</wsnt:TopicExpressionDialect><tev:MessageContentFilterDialect>"
          "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter</tev:MessageContentFilterDialect>"
          "<tev:MessageContentSchemaLocation>http://www.onvif.org/onvif/ver10/schema/onvif.xsd"
          "</tev:MessageContentSchemaLocation>"),
      Row<FilterType>(
          "tev:CreatePullPointSubscription",
          "<tev:Filter><wsnt:MessageContent Dialect=\"http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter\">"
          "boolean(//tt:SimpleItem[@Name=\"LogicalState\"])</wsnt:MessageContent><wsnt:TopicExpression Dialect="
          "\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">tns1:Device/Trigger//.</wsnt:TopicExpression>"
          "</tev:Filter>",
          [](const FilterType& f) {
            // The ASSERT guards the index on the next line.
            ASSERT_EQ(f.MessageContent.size(), 1u);
            // The expression text keeps its inner double quotes.
            EXPECT_EQ(f.MessageContent[0].Expression, "boolean(//tt:SimpleItem[@Name=\"LogicalState\"])");
            // The topic expression text is kept as written, trailing "//." included.
            EXPECT_EQ(f.TopicExpression.at(0).Expression, "tns1:Device/Trigger//.");
          }),
  });
}

// Imaging, PTZ and media samples, some placed in request messages rather than replies.
TEST(SchemaSamples, ImagingPtzAndMedia) {
  CheckSamples({
      Row<ImagingSettings20>(
          "timg:GetImagingSettingsResponse",
          "<timg:ImagingSettings><tt:BacklightCompensation><tt:Mode>ON</tt:Mode><tt:Level>10</tt:Level>"
          "</tt:BacklightCompensation><tt:Brightness>50</tt:Brightness><tt:ColorSaturation>45.5</tt:ColorSaturation>"
          "<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:Priority>LowNoise</tt:Priority><tt:Window bottom=\"1\" top=\"0\" "
          "right=\"1\" left=\"0\"/><tt:MinExposureTime>10</tt:MinExposureTime><tt:ExposureTime>33</tt:ExposureTime>"
          "<tt:Gain>2</tt:Gain></tt:Exposure><tt:Focus><tt:AutoFocusMode>AUTO</tt:AutoFocusMode><tt:DefaultSpeed>1"
          "</tt:DefaultSpeed></tt:Focus><tt:IrCutFilter>AUTO</tt:IrCutFilter><tt:Sharpness>3</tt:Sharpness>"
          "<tt:WideDynamicRange><tt:Mode>OFF</tt:Mode></tt:WideDynamicRange><tt:WhiteBalance><tt:Mode>MANUAL"
          "</tt:Mode><tt:CrGain>1.5</tt:CrGain><tt:CbGain>2.5</tt:CbGain></tt:WhiteBalance><tt:Extension>"
          "<tt:ImageStabilization><tt:Mode>Extended</tt:Mode></tt:ImageStabilization><tt:Extension>"
          "<tt:IrCutFilterAutoAdjustment><tt:BoundaryType>ToOn</tt:BoundaryType><tt:BoundaryOffset>0.5"
          "</tt:BoundaryOffset><tt:ResponseTime>PT30S</tt:ResponseTime></tt:IrCutFilterAutoAdjustment><tt:Extension>"
          "<tt:ToneCompensation><tt:Mode>AUTO</tt:Mode></tt:ToneCompensation><tt:Defogging><tt:Mode>OFF</tt:Mode>"
          "</tt:Defogging><tt:NoiseReduction><tt:Level>0.5</tt:Level></tt:NoiseReduction></tt:Extension>"
          "</tt:Extension></tt:Extension></timg:ImagingSettings>",
          [](const ImagingSettings20& s) {
            // The mode and the level 10 are compared together.
            EXPECT_EQ(s.BacklightCompensation, BacklightCompensation20(BACKLIGHTCOMPENSATION::ON, 10.0f));
            EXPECT_EQ(s.Exposure->Priority, EXPOSUREPRIORITY::LowNoise);
            // The Window is compared against the values its four attributes give in the sample.
            EXPECT_EQ(s.Exposure->Window, Rectangle(1.0f, 0.0f, 1.0f, 0.0f));
            EXPECT_EQ(s.IrCutFilter, IRCUTFILTERMODE::AUTO);
            // ImageStabilization is read from the first Extension level.
            EXPECT_EQ(s.ImageStabilization->Mode, IMAGESTABILIZATIONMODE::Extended);
            // IrCutFilterAutoAdjustment sits in the second Extension level, and PT30S must equal
            // 30 seconds.
            EXPECT_EQ(s.IrCutFilterAutoAdjustment->ResponseTime, Duration(0, 0, 0, 0, 0, 30));
            // NoiseReduction sits in the third, innermost Extension level.
            EXPECT_EQ(s.NoiseReduction, NoiseReduction(0.5f));
          }),
      Row<PTZSpeed>(
          "tptz:ContinuousMove",
          "<tptz:Velocity><tt:PanTilt x=\"0.5\" y=\"-1\" space=\"http://www.onvif.org/ver10/tptz/"
          "PanTiltSpaces/VelocityGenericSpace\"/><tt:Zoom x=\"1\"/></tptz:Velocity>",
          [](const PTZSpeed& s) {
            // The y attribute "-1" is read as a float.
            EXPECT_EQ(s.PanTilt->y, -1.0f);
            // Zoom is read from the x attribute of its element.
            EXPECT_EQ(s.Zoom, 1);
          },
          "<tptz:ProfileToken>p1</tptz:ProfileToken>"),
      Row<Transport>(
          "trt:GetStreamUri",
          "<tt:Transport><tt:Protocol>HTTP</tt:Protocol><tt:Tunnel><tt:Protocol>RTSP</tt:Protocol>"
          "</tt:Tunnel></tt:Transport>",
          [](const Transport& t) {
            // The Tunnel becomes a nested Transport, so HTTP carries RTSP.
            EXPECT_EQ(t, Transport(TRANSPORTPROTOCOL::HTTP, Transport(TRANSPORTPROTOCOL::RTSP)));
          },
          "<trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>",
          "</trt:StreamSetup><trt:ProfileToken>p1</trt:ProfileToken>"),
      Row<AudioEncoderConfigurationOption>(
          "trt:GetAudioEncoderConfigurationOptionsResponse",
          "<tt:Options><tt:Encoding>AAC</tt:Encoding><tt:BitrateList><tt:Items>128</tt:Items><tt:Items>64</tt:Items>"
          "</tt:BitrateList><tt:SampleRateList><tt:Items>16</tt:Items><tt:Items>48</tt:Items></tt:SampleRateList>"
          "</tt:Options>",
          [](const AudioEncoderConfigurationOption& o) {
            EXPECT_EQ(o.Encoding, AUDIOENCODING::AAC);
            // The sample lists 128 before 64.
            EXPECT_EQ(o.BitrateList, IntList({64, 128}));  // compared as a multiset
          },
          "<trt:Options>", "</trt:Options>"),
      Row<AACDecOptions>(
          "trt:GetAudioDecoderConfigurationOptionsResponse",
          "<tt:AACDecOptions><tt:Bitrate><tt:Items>64</tt:Items></tt:Bitrate><tt:SampleRateRange>"
          "<tt:Items>16</tt:Items><tt:Items>32</tt:Items></tt:SampleRateRange></tt:AACDecOptions>",
          [](const AACDecOptions& o) {
            // Both Items elements of SampleRateRange are read into the list.
            EXPECT_EQ(o.SampleRateRange, IntList({16, 32}));
          },
          "<trt:Options>", "</trt:Options>"),
  });
}

}  // namespace
}  // namespace onvif
