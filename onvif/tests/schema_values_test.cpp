// The rules of the schema values that depart from the common ones: enumeration tables, Extension
// levels and when their wrappers are written, attribute-only and simple-content forms, lists,
// comparisons, conversions, and the namespace declarations that echoed elements keep.
#include <cctype>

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

// Parses `xml` with pugixml and builds T from its root element. A parse failure is reported
// together with the text, but a T is still built from the null node that pugixml returns for an
// empty document, so the case goes on and fails on its own expectation.
template <class T>
T Read(const std::string& xml) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  return T(document.document_element());
}

// The value read from `xml` and written again under `name`.
template <class T>
std::string Rewritten(const std::string& xml, const std::string& name) {
  // For example, `Rewritten<IntRectangle>(..., "tt:Bounds")` reads the attributes in any order and
  // writes them back in member order under the new name.
  return Read<T>(xml).ToXml(name);
}

// Lowercases byte by byte. Each char is cast to unsigned char first because std::tolower is
// undefined for negative values other than EOF, and a signed char above 127 would be negative.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// For each index i of the traits' text table, the lowercased text must read back as enumerator i,
// so the enumerators are expected to be numbered 0 to n-1 in table order. ToString must give the
// table text back exactly, case included.
template <class E>
void CheckEnumeration(const char* name, std::optional<E> (*reader)(const std::string&)) {
  SCOPED_TRACE(name);
  const auto& texts = EnumTraits<E>::texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(reader(Lower(texts[i])), static_cast<E>(i)) << texts[i];
    // A leading space must make the read fail, so readers compare the whole text and do not trim
    // it.
    EXPECT_EQ(reader(std::string(" ") + texts[i]), std::nullopt);
    EXPECT_EQ(ToString(static_cast<E>(i)), texts[i]);
  }
  // The empty string is in no table, so every reader returns nothing for it.
  EXPECT_EQ(reader(""), std::nullopt);
  // Casting the table size to E gives a value one past the last enumerator. ToString must throw
  // std::runtime_error with the message "Invalid " followed by the stringized type name; reaching
  // ADD_FAILURE means it returned instead.
  try {
    ToString(static_cast<E>(texts.size()));
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Invalid ") + name);
  }
}

TEST(SchemaValues, EveryEnumerationReadsIgnoringCaseAndWritesItsSchemaText) {
// Each ONVIF_ENUM(NAME, Reader, Values) entry in enums.def becomes one CheckEnumeration call, with
// #NAME as the text expected in the error and Get##Reader as the reader. The macro is undefined
// right after the include so it reaches no later code.
#define ONVIF_ENUM(NAME, Reader, Values) CheckEnumeration<NAME>(#NAME, &Get##Reader);
#include "onvif/schema/enums.def"
#undef ONVIF_ENUM
  // Spot checks against the schema texts, whose spelling the table must keep.
  EXPECT_EQ(GetDot11SignalStrength("very bad"), DOT11SIGNALSTRENGTH::VeryBad);
  // Case is ignored but spacing is not: "VeryBad" is not the table text "very bad".
  EXPECT_EQ(GetDot11SignalStrength("VeryBad"), std::nullopt);
  EXPECT_EQ(ToString(RELAYIDLESTATE::Closed), "closed");
  EXPECT_EQ(ToString(DOT11STATIONMODE::AdHoc), "Ad-hoc");
  EXPECT_EQ(GetNetworkProtocolType("HTTPS"), NETWORKPROTOCOLTYPE::HTTPS);
  EXPECT_EQ(GetUserLevel("ADMINISTRATOR"), USERLEVEL::Administrator);
  // The same text "on" gives 0 here and 1 for WideDynamicMode, because each value is the index of
  // its text in its own table.
  EXPECT_EQ(static_cast<int>(*GetIrCutFilterMode("on")), 0);
  EXPECT_EQ(static_cast<int>(*GetWideDynamicMode("on")), 1);
  EXPECT_EQ(ToString(STREAMTYPE::RTPMulticast), "RTP-Multicast");
  // The audio encoding table has no "G.711" entry, so reading it gives nothing.
  EXPECT_EQ(GetAudioEncoding("G.711"), std::nullopt);
}

// The label names the rule under test and is printed when the case fails. `actual` is computed
// while the array is built, so every write runs before any comparison.
struct WriteCase {
  const char* label;
  std::string actual;
  std::string expected;
};

// Each case writes a value and compares the whole text. Wrappers such as tt:Extension are written
// when the type's rule says so: always for some types, only when a member inside is set for
// others.
TEST(SchemaValues, WritersFollowEachTypesForm) {
  // The declaration begins with a space so it can be appended right after an element name.
  constexpr const char* kXmime = " xmlns:xmime=\"http://www.w3.org/2005/05/xmlmime\"";
  // Traced example from the EAP case: splitting "13\t\t25 +7 -1 x 0x10 99999999999 12abc" on
  // whitespace gives pieces that stoi turns into 13, 25, 7 and -1. "0x10" stops at the x and gives
  // 0, and "12abc" gives 12. "x" and the out-of-range "99999999999" are dropped. The 3 from the
  // second attribute follows, since both prefixed names match SupportedEAPMethods.
  const WriteCase cases[] = {
      {"the last Dot11 of the extension is kept; one outside it is not",
       Rewritten<NetworkInterface>("<n token='a&amp;b'><Dot11><SSID>x</SSID></Dot11><Extension><InterfaceType>6"
                                   "</InterfaceType><Dot11><SSID>a</SSID></Dot11><Dot11><SSID>b</SSID></Dot11>"
                                   "</Extension></n>",
                                   "tt:NetworkInterface"),
       "<tt:NetworkInterface token=\"a&amp;b\"><tt:Extension><tt:Dot11><tt:SSID>b</tt:SSID></tt:Dot11></tt:Extension>"
       "</tt:NetworkInterface>"},
      {"an extension without Dot11 writes no wrapper",
       Rewritten<NetworkInterface>("<n><Extension><InterfaceType>6</InterfaceType></Extension></n>", "n"), "<n></n>"},
      {"the set configuration always writes its extension", NetworkInterfaceSetConfiguration().ToXml("n"),
       "<n><tt:Extension></tt:Extension></n>"},
      {"the zero configuration always writes its extension",
       Rewritten<NetworkZeroConfiguration>("<z><Addresses>a</Addresses></z>", "z"),
       "<z><tt:Addresses>a</tt:Addresses><tt:Extension></tt:Extension></z>"},
      {"the security extension needs TLS1.0",
       Rewritten<SecurityCapabilities>("<s><Extension><Extension><Dot1X>1</Dot1X></Extension></Extension></s>", "s"),
       "<s></s>"},
      {"TLS1.0 alone writes one level",
       Rewritten<SecurityCapabilities>("<s><Extension><TLS1.0>0</TLS1.0><Dot1X>1</Dot1X></Extension></s>", "s"),
       "<s><tt:Extension><tt:TLS1.0>false</tt:TLS1.0></tt:Extension></s>"},
      {"both levels, EAP methods from lists",
       Rewritten<SecurityCapabilities>("<s><Extension><TLS1.0>1</TLS1.0><Extension><SupportedEAPMethod>1 2"
                                       "</SupportedEAPMethod><SupportedEAPMethod>x 3</SupportedEAPMethod></Extension>"
                                       "</Extension></s>",
                                       "s"),
       "<s><tt:Extension><tt:TLS1.0>true</tt:TLS1.0><tt:Extension><tt:SupportedEAPMethod>1</tt:SupportedEAPMethod>"
       "<tt:SupportedEAPMethod>2</tt:SupportedEAPMethod><tt:SupportedEAPMethod>3</tt:SupportedEAPMethod>"
       "</tt:Extension></tt:Extension></s>"},
      {"the media block always writes its extension", MediaCapabilities().ToXml("m"),
       "<m><tt:Extension></tt:Extension></m>"},
      {"a profile block outside the extension is ignored",
       Rewritten<MediaCapabilities>("<m><ProfileCapabilities><MaximumNumberOfProfiles>3</MaximumNumberOfProfiles>"
                                    "</ProfileCapabilities></m>",
                                    "m"),
       "<m><tt:Extension></tt:Extension></m>"},
      {"capability extension blocks in schema order",
       Rewritten<Capabilities>("<c><Extension><Receiver/><AnalyticsDevice/><Recording/></Extension></c>", "c"),
       "<c><tt:Extension><tt:Recording></tt:Recording><tt:Receiver></tt:Receiver><tt:AnalyticsDevice>"
       "</tt:AnalyticsDevice></tt:Extension></c>"},
      {"imaging extensions are written all three levels together",
       Rewritten<ImagingSettings20>("<i><Extension><ImageStabilization/><ToneCompensation/></Extension></i>", "i"),
       "<i><tt:Extension><tt:ImageStabilization></tt:ImageStabilization><tt:Extension><tt:Extension></tt:Extension>"
       "</tt:Extension></tt:Extension></i>"},
      {"a third-level member alone",
       Rewritten<ImagingSettings20>("<i><Extension><Extension><Extension><NoiseReduction><Level>0.5</Level>"
                                    "</NoiseReduction></Extension></Extension></Extension></i>",
                                    "i"),
       "<i><tt:Extension><tt:Extension><tt:Extension><tt:NoiseReduction><tt:Level>0.500000</tt:Level>"
       "</tt:NoiseReduction></tt:Extension></tt:Extension></tt:Extension></i>"},
      {"the first-version settings ignore extensions", Rewritten<ImagingSettings>("<i><Extension/></i>", "i"),
       "<i></i>"},
      {"device security block: the EAP list attribute is always written",
       device::SecurityCapabilities().ToXml("tds:Security"), "<tds:Security SupportedEAPMethods=\"\"/>"},
      {"EAP lists: stoi pieces, bad ones skipped, attributes add up",
       Rewritten<device::SecurityCapabilities>(
           "<s a:SupportedEAPMethods='13\t\t25 +7 -1 x 0x10 99999999999 12abc' b:SupportedEAPMethods='3'/>", "s"),
       "<s SupportedEAPMethods=\"13 25 7 -1 0 12 3\"/>"},
      {"words: runs of separators count once, an edge gives an empty word",
       Rewritten<device::MiscCapabilities>("<m AuxiliaryCommands=' a  b&amp;c'/>", "m"),
       "<m AuxiliaryCommands=\" a b&amp;c\"/>"},
      {"unset words write no attribute", device::MiscCapabilities().ToXml("m"), "<m/>"},
      {"event capabilities keep an end tag",
       Rewritten<event::Capabilities>("<c tev:MaxPullPoints='abc' WSPullPointSupport='yes'/>", "c"),
       "<c WSPullPointSupport=\"true\" MaxPullPoints=\"0\"></c>"},
      {"streaming capabilities keep an end tag",
       Rewritten<media::StreamingCapabilities>(
           "<c NoRTSPStreaming='0' RTP_TCP='true'><RTPMulticast>1</RTPMulticast></c>", "c"),
       "<c RTP_TCP=\"true\" NoRTSPStreaming=\"false\"></c>"},
      {"rectangles are self-closing, attributes in member order",
       Rewritten<IntRectangle>("<b height='1080' width='1920' tt:y='0' x='0'/>", "tt:Bounds"),
       "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>"},
      {"a speed always writes its zoom element", Rewritten<PTZSpeed>("<s><Zoom tt:x='3'/></s>", "s"),
       "<s><tt:Zoom></tt:Zoom></s>"},
      {"a fractional zoom keeps its integer part",
       Rewritten<PTZSpeed>("<s><PanTilt x='0.5' y='-1' space='a&quot;b'/><Zoom x='0.9'/></s>", "s"),
       "<s><tt:PanTilt x=\"0.500000\" y=\"-1.000000\" space=\"a&quot;b\"/><tt:Zoom x=\"0\"></tt:Zoom></s>"},
      {"binary data declares xmime and always writes its data", BinaryData().ToXml("n"),
       std::string("<n") + kXmime + "><tt:Data></tt:Data></n>"},
      {"attachment: the later contentType wins, Include is read with any prefix",
       Rewritten<AttachmentData>("<a contentType='x' q:contentType='y&quot;'><Include href='cid:1'>QUJD</Include></a>",
                                 "tt:Data"),
       std::string("<tt:Data") + kXmime +
           " xmime:contentType=\"y&quot;\"><xop:Include href=\"cid:1\" "
           "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\">QUJD</xop:Include></tt:Data>"},
      {"an include writes its content escaped", Include(std::nullopt, std::string("a<b")).ToXml("xop:Include"),
       "<xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\">a&lt;b</xop:Include>"},
      {"key usage: simple content beside an attribute", Rewritten<CertificateUsage>("<k Critical='1'/>", "tt:KeyUsage"),
       "<tt:KeyUsage Critical=\"true\"></tt:KeyUsage>"},
      {"a date-time range is escaped like any text", DateTimeRange("a&b", std::nullopt).ToXml("tt:Validity"),
       "<tt:Validity><tt:From>a&amp;b</tt:From></tt:Validity>"},
      {"a simple item compares attribute names whole",
       Rewritten<SimpleItem>("<i tt:Name='n' Value='a&lt;b'/>", "tt:SimpleItem"), "<tt:SimpleItem Value=\"a&lt;b\"/>"},
      {"item descriptions always write both attributes", SimpleItemDescription().ToXml("d"),
       "<d Name=\"\" Type=\"\"/>"},
      {"a default message description writes IsProperty", MessageDescription().ToXml("m"),
       "<m IsProperty=\"false\"></m>"},
      {"a topic set always writes the whole branch", TopicSetType().ToXml("wstop:TopicSet"),
       "<wstop:TopicSet><tns1:Device wstop:topic=\"true\"><Trigger wstop:topic=\"true\"><DigitalInput "
       "wstop:topic=\"true\"><tt:MessageDescription IsProperty=\"false\"></tt:MessageDescription></DigitalInput>"
       "</Trigger></tns1:Device></wstop:TopicSet>"},
      {"a reference without parameters writes only its address", EndpointReferenceType().ToXml("r"),
       "<r><wsa:Address></wsa:Address></r>"},
      {"an element item keeps text children as escaped text",
       Rewritten<ElementItem>("<e Name='x'>a&amp;b<c k='1'/></e>", "tt:ElementItem"),
       "<tt:ElementItem>a&amp;b<c k=\"1\"></c></tt:ElementItem>"},
      {"an element item declares what its children inherit once, but not for its own prefix",
       Rewritten<ElementItem>("<e xmlns:p='urn:p' xmlns:tt='urn:other'><p:a/>x<p:b/><tt:c/></e>", "tt:ElementItem"),
       "<tt:ElementItem xmlns:p=\"urn:p\"><p:a></p:a>x<p:b></p:b><tt:c xmlns:tt=\"urn:other\"></tt:c>"
       "</tt:ElementItem>"},
      {"topic expressions come before message contents",
       Rewritten<FilterType>("<f><MessageContent>m</MessageContent><TopicExpression>t&lt;</TopicExpression></f>", "f"),
       "<f><wsnt:TopicExpression>t&lt;</wsnt:TopicExpression><wsnt:MessageContent>m</wsnt:MessageContent></f>"},
      {"a tunnel chain nests",
       Transport(TRANSPORTPROTOCOL::HTTP, Transport(TRANSPORTPROTOCOL::RTSP)).ToXml("tt:Transport"),
       "<tt:Transport><tt:Protocol>HTTP</tt:Protocol><tt:Tunnel><tt:Protocol>RTSP</tt:Protocol></tt:Tunnel>"
       "</tt:Transport>"},
      {"an unsigned priority clamps", Rewritten<Dot11Configuration>("<d><Priority>-1</Priority></d>", "d"),
       "<d><tt:Priority>0</tt:Priority></d>"},
      {"an unsigned priority clamps high", Rewritten<Dot11Configuration>("<d><Priority>4294967296</Priority></d>", "d"),
       "<d><tt:Priority>4294967295</tt:Priority></d>"},
      {"an unrecognised later enumeration clears the member",
       Rewritten<NetworkInterfaceConnectionSetting>("<s><Duplex>full</Duplex><Duplex>Fast</Duplex></s>", "s"),
       "<s></s>"},
      {"a service without capabilities writes none",
       device::Service("ns", "a&b", std::nullopt, std::nullopt).ToXml("tds:Service"),
       "<tds:Service><tds:Namespace>ns</tds:Namespace><tds:XAddr>a&amp;b</tds:XAddr></tds:Service>"},
      {"a service wraps the given capabilities",
       device::Service("ns", "x",
                       event::Capabilities(std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt)
                           .ToElement("tev:Capabilities"),
                       OnvifVersion(2, 6))
           .ToXml("s"),
       "<s><tds:Namespace>ns</tds:Namespace><tds:XAddr>x</tds:XAddr><tds:Capabilities><tev:Capabilities "
       "WSPullPointSupport=\"true\"></tev:Capabilities></tds:Capabilities><tds:Version><tt:Major>2</tt:Major>"
       "<tt:Minor>6</tt:Minor></tds:Version></s>"},
  };
  // EXPECT_EQ lets every case run even after one fails, and the streamed label identifies which
  // rule broke.
  for (const WriteCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}

TEST(SchemaValues, ComparisonsFollowEachTypesRules) {
  // Lists compare as multisets unless the type says otherwise; DNS servers keep their order.
  EXPECT_EQ(NetworkProtocol(NETWORKPROTOCOLTYPE::HTTP, true, {80, 8080}),
            NetworkProtocol(NETWORKPROTOCOLTYPE::HTTP, true, {8080, 80}));
  // Duplicates count: {80, 80} and {80} hold the same ports but do not compare equal.
  EXPECT_NE(NetworkProtocol(std::nullopt, std::nullopt, {80, 80}), NetworkProtocol(std::nullopt, std::nullopt, {80}));
  // DNS search domains compare in order, so swapping "alpha" and "beta" makes the values differ.
  EXPECT_NE(DNSInformation(std::nullopt, {"alpha", "beta"}, {}, {}),
            DNSInformation(std::nullopt, {"beta", "alpha"}, {}, {}));
  // Bytes compare in order; missing and empty differ.
  EXPECT_NE(BinaryData(Bytes{1, 2}, std::nullopt), BinaryData(Bytes{2, 1}, std::nullopt));
  // An empty list that is present differs from a list that is absent; the same holds for the word
  // list below.
  EXPECT_NE(AudioEncoderConfigurationOption(std::nullopt, IntList(), std::nullopt), AudioEncoderConfigurationOption());
  EXPECT_NE(device::MiscCapabilities(std::vector<std::string>{}), device::MiscCapabilities());
  EXPECT_EQ(device::MiscCapabilities(std::vector<std::string>{"a", "b"}),
            device::MiscCapabilities(std::vector<std::string>{"b", "a"}));
  // Missing Second versus 0.
  EXPECT_NE(Time(1, 2, 0), Time(1, 2, std::nullopt));
  // Copies of a transport chain are deep.
  Transport chain(TRANSPORTPROTOCOL::HTTP, Transport(TRANSPORTPROTOCOL::TCP));
  // Copying a transport must copy its tunnel too; otherwise the change through `copy` below would
  // show up in `chain`.
  Transport copy = chain;
  copy.Tunnel->Protocol = TRANSPORTPROTOCOL::UDP;
  EXPECT_EQ(chain.Tunnel->Protocol, TRANSPORTPROTOCOL::TCP);
  EXPECT_NE(copy, chain);
  // The right side lives inside chain's own tunnel, so the assignment must take its value before
  // the old tunnel is released. The result is a plain TCP transport with no tunnel of its own.
  chain = *chain.Tunnel;  // assigning a transport its own tunnel
  EXPECT_EQ(chain, Transport(TRANSPORTPROTOCOL::TCP));
}

TEST(SchemaValues, VersionsAndAddresses) {
  // Traced from the rows below: a minor under ten becomes the third part with the second part 0,
  // and -5 wraps to 4294967291. From ten up, the second part is the leading digit and the third
  // the last digit, so 10 gives 1,0 and 123 gives 1,2. A missing major or minor counts as 0, and a
  // major of -1 wraps to 4294967295.
  struct {
    std::optional<int> major, minor;
    VersionTriple triple;
  } const versions[] = {
      {2, std::nullopt, {2, 0, 0}}, {2, 9, {2, 0, 9}},   {2, 10, {2, 1, 0}},           {16, 12, {16, 1, 2}},
      {2, 100, {2, 1, 0}},          {2, 123, {2, 1, 2}}, {2, -5, {2, 0, 4294967291u}}, {std::nullopt, 16, {0, 1, 6}},
      {-1, 0, {4294967295u, 0, 0}},
  };
  for (const auto& v : versions) EXPECT_EQ(OnvifVersion(v.major, v.minor).ToVersionTriple(), v.triple);
  Capabilities capabilities;
  // With no device block there are no supported versions, and the result is the default triple.
  EXPECT_EQ(capabilities.GetOnvifVersion(), VersionTriple());
  capabilities.Device.emplace().System.emplace().SupportedVersions = {OnvifVersion(-1, 0), OnvifVersion(2, 0)};
  // The result comes from the entry with major -1, whose triple wraps to 4294967295, and not from
  // 2.0.
  EXPECT_EQ(capabilities.GetOnvifVersion(), VersionTriple(4294967295u, 0, 0));

  // An IPv6-typed address that has only the second argument set reads as empty and is not valid.
  EXPECT_EQ(IPAddress(IPTYPE::IPv6, "192.0.2.1", std::nullopt).GetAddress(), "");
  EXPECT_FALSE(IPAddress(IPTYPE::IPv6, "192.0.2.1", std::nullopt).IsValid());
  EXPECT_EQ(NetworkHost(NETWORKHOSTTYPE::DNS, "ntp").GetAddress(), "ntp");
  // An IPv4-typed host with only the fourth argument set is not valid.
  EXPECT_FALSE(NetworkHost(NETWORKHOSTTYPE::IPv4, std::nullopt, std::nullopt, "ntp").IsValid());
  // A default date-time has no UTC time, and its offset reads as 0.
  EXPECT_EQ(SystemDateTime().GetUtcOffset(), 0);
  EXPECT_EQ(SystemDateTime().GetUtcTime(), std::nullopt);
}

TEST(SchemaValues, EchoedReferenceParametersKeepTheirNamespaceDeclarations) {
  // The prefix of the parameter is declared on the reply's Envelope, outside the parsed element.
  pugi::xml_document document;
  // The dom0 and wsa prefixes are declared only on the Envelope, so the parsed element must record
  // them to stay writable on its own.
  document.load_string(
      "<s:Envelope xmlns:s='urn:s' xmlns:dom0='urn:dom0' xmlns:wsa='urn:wsa'><s:Body><r><wsa:Address>a</wsa:Address>"
      "<wsa:ReferenceParameters><dom0:SubscriptionId k='1'>7<dom0:Part/></dom0:SubscriptionId>"
      "</wsa:ReferenceParameters></r></s:Body></s:Envelope>");
  // Steps from the Envelope to Body to `r`, the element that is parsed.
  const EndpointReferenceType parsed(document.document_element().first_child().first_child());
  // ASSERT stops the test here, so the index used below is never out of range.
  ASSERT_EQ(parsed.ReferenceParameters.children.size(), 1u);
  // The copy is changed below; `parsed` keeps its original attributes for the second check.
  XmlElementValue echo = parsed.ReferenceParameters.children[0];
  // The "a" prefix is declared nowhere, and the expected text shows that nothing is added for it:
  // only dom0, which the element inherited, gets a declaration.
  echo.attributes.emplace_back("a:IsReferenceParameter", "true");
  // Declared once on the echoed element, not again on its child.
  EXPECT_EQ(echo.ToXml(),
            "<dom0:SubscriptionId xmlns:dom0=\"urn:dom0\" k=\"1\" a:IsReferenceParameter=\"true\">7<dom0:Part>"
            "</dom0:Part></dom0:SubscriptionId>");
  // The container writes its own inherited wsa declaration and dom0 once; the child then relies on
  // it and repeats nothing.
  EXPECT_EQ(parsed.ReferenceParameters.ToXml(),
            "<wsa:ReferenceParameters xmlns:wsa=\"urn:wsa\" xmlns:dom0=\"urn:dom0\"><dom0:SubscriptionId k=\"1\">7"
            "<dom0:Part></dom0:Part></dom0:SubscriptionId></wsa:ReferenceParameters>");
  // A declaration on the element itself stays an ordinary attribute; nothing is added.
  const XmlElementValue own = Read<XmlElementValue>("<p:x xmlns:p='urn:p'/>");
  EXPECT_TRUE(own.namespaces.empty());
}

}  // namespace
}  // namespace onvif
