// The schema value conventions: writers, the generic field engine (through a value type that uses
// every member kind), enumerations and the generic XML element value.
#include <array>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/schema/date_time.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/xml_element_value.hpp"
#include "onvif/schema/xml_writers.hpp"

namespace onvif {

enum class SAMPLEMODE { OFF, ON, AUTO };
template <>
struct EnumTraits<SAMPLEMODE> {
  static constexpr const char* name = "SAMPLEMODE";
  static constexpr std::array<const char*, 3> texts = {"OFF", "ON", "AUTO"};
};

struct SampleInner {
  SampleInner() = default;
  ONVIF_SCHEMA_OPERATIONS(SampleInner)
  std::optional<std::string> Token;
  std::optional<int> Width;
  static constexpr auto Fields() {
    return std::make_tuple(schema::Attribute("token", &SampleInner::Token), schema::Attribute("width", &SampleInner::Width));
  }
};

struct Sample {
  Sample() = default;
  ONVIF_SCHEMA_OPERATIONS(Sample)
  std::optional<std::string> Name;
  std::optional<bool> Enabled;
  std::optional<int> Port;
  std::optional<float> Level;
  std::optional<SAMPLEMODE> Mode;
  std::vector<std::string> Item;
  std::vector<SAMPLEMODE> Modes;
  std::optional<SampleInner> Inner;
  std::optional<Duration> Timeout;
  std::optional<Bytes> Data;
  std::optional<std::string> id;
  std::vector<int> sizes;
  static constexpr auto Fields() {
    return std::make_tuple(
        schema::Element("Name", "tt:Name", &Sample::Name), schema::Element("Enabled", "tt:Enabled", &Sample::Enabled),
        schema::Element("Port", "tt:Port", &Sample::Port), schema::Element("Level", "tt:Level", &Sample::Level),
        schema::Element("Mode", "tt:Mode", &Sample::Mode), schema::Element("Item", "tt:Item", &Sample::Item),
        schema::Element("Modes", "tt:Modes", &Sample::Modes), schema::Element("Inner", "tt:Inner", &Sample::Inner),
        schema::Element("Timeout", "tt:Timeout", &Sample::Timeout), schema::Element("Data", "tt:Data", &Sample::Data),
        schema::Attribute("id", &Sample::id), schema::Attribute("sizes", &Sample::sizes));
  }
};

namespace {

pugi::xml_node Parse(pugi::xml_document& document, const std::string& xml) {
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  return document.document_element();
}

TEST(XmlWriters, ElementsAndAttributes) {
  EXPECT_EQ(StripNamespacePrefix("tt:Name"), "Name");
  EXPECT_EQ(StripNamespacePrefix("a:b:Name"), "Name");
  EXPECT_EQ(StripNamespacePrefix("Name"), "Name");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<std::string>()), "");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<std::string>("a<b&'\"")), "<tt:N>a&lt;b&amp;&apos;&quot;</tt:N>");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<bool>(false)), "<tt:N>false</tt:N>");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<std::int32_t>(-42)), "<tt:N>-42</tt:N>");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<std::int64_t>(1LL << 40)), "<tt:N>1099511627776</tt:N>");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<std::uint32_t>(4000000000u)), "<tt:N>4000000000</tt:N>");
  EXPECT_EQ(ToXmlElement("tt:N", std::optional<float>(0.5f)), "<tt:N>0.500000</tt:N>");
  EXPECT_EQ(ToXmlElement("tt:From", std::string("2024-01-01T00:00:00Z&")), "<tt:From>2024-01-01T00:00:00Z&</tt:From>");
  EXPECT_EQ(ToXmlElements("tt:S", std::vector<std::string>{"a", "<"}), "<tt:S>a</tt:S><tt:S>&lt;</tt:S>");
  EXPECT_EQ(ToXmlElements("tt:S", std::vector<std::string>{}), "");
  EXPECT_EQ(ToXmlElements("tt:D", std::vector<Date>{Date(2024, 1, 2), Date()}),
            "<tt:D><tt:Year>2024</tt:Year><tt:Month>1</tt:Month><tt:Day>2</tt:Day></tt:D><tt:D></tt:D>");
  EXPECT_EQ(ToXmlAttribute("a", std::optional<std::string>("x\"y")), " a=\"x&quot;y\"");
  EXPECT_EQ(ToXmlAttribute("a", std::optional<bool>()), "");
  EXPECT_EQ(ToXmlAttribute("a", std::optional<bool>(true)), " a=\"true\"");
  EXPECT_EQ(ToXmlAttribute("a", std::optional<std::int32_t>(7)), " a=\"7\"");
  EXPECT_EQ(ToXmlAttribute("a", std::optional<float>(1.25f)), " a=\"1.250000\"");
  EXPECT_EQ(ToXmlAttribute("a", std::vector<std::int32_t>{1, -2, 3}), " a=\"1 -2 3\"");
  EXPECT_EQ(ToXmlAttribute("a", std::vector<std::int32_t>{}), " a=\"\"");
}

TEST(SchemaFields, ParseFollowsTheConventions) {
  pugi::xml_document document;
  const pugi::xml_node node = Parse(
      document,
      "<x:Sample xmlns:x='urn:x' xmlns:q='urn:q' x:id='i1' sizes='1 2  3' other='z'>"
      "<x:Name>first</x:Name><Name>second</Name><name>lower</name>"
      "<q:Enabled>yes</q:Enabled><x:Port>0x1F</x:Port><x:Level>2.5</x:Level>"
      "<x:Mode>on</x:Mode><x:Mode>bogus</x:Mode>"
      "<x:Item>b</x:Item><x:Item>a</x:Item><x:Modes>AUTO</x:Modes><x:Modes>nope</x:Modes><x:Modes>off</x:Modes>"
      "<x:Inner token='t' width='640'/><x:Timeout>PT1.5S</x:Timeout><x:Data>AAEC</x:Data><x:Unknown>u</x:Unknown>"
      "<!-- comment --></x:Sample>");
  const Sample value(node);
  EXPECT_EQ(value.Name, "second");
  EXPECT_EQ(value.Enabled, true);
  EXPECT_EQ(value.Port, 31);
  EXPECT_EQ(value.Level, 2.5f);
  EXPECT_EQ(value.Mode, std::nullopt);  // the later unrecognised text clears it
  EXPECT_EQ(value.Item, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(value.Modes, (std::vector<SAMPLEMODE>{SAMPLEMODE::AUTO, SAMPLEMODE::OFF}));
  ASSERT_TRUE(value.Inner);
  EXPECT_EQ(value.Inner->Token, "t");
  EXPECT_EQ(value.Inner->Width, 640);
  EXPECT_EQ(value.Timeout, Duration(0, 0, 0, 0, 0, 1, 500));
  EXPECT_EQ(value.Data, (Bytes{0, 1, 2}));
  EXPECT_EQ(value.id, "i1");
  EXPECT_EQ(value.sizes, (std::vector<int>{1, 2, 3}));

  for (const char* text : {"", "0", "no", "false", " true"}) {
    pugi::xml_document d;
    EXPECT_EQ(Sample(Parse(d, std::string("<S><Enabled>") + text + "</Enabled></S>")).Enabled, false) << text;
  }
}

TEST(SchemaFields, WriteAndCompare) {
  Sample value;
  EXPECT_EQ(value.ToXml("tds:S"), "<tds:S sizes=\"\"></tds:S>");
  EXPECT_EQ(SampleInner().ToXml("tt:I"), "<tt:I/>");
  value.Name = "a&b";
  value.Enabled = false;
  value.Port = -5;
  value.Level = 0.5f;
  value.Mode = SAMPLEMODE::AUTO;
  value.Item = {"x", "y"};
  value.Inner = SampleInner();
  value.Inner->Token = "t<";
  value.Timeout = Duration(0, 0, 3, 0, 0, 0);
  value.Data = Bytes{0xff};
  value.id = "q";
  value.sizes = {4};
  const std::string xml = value.ToXml("tds:S");
  EXPECT_EQ(xml,
            "<tds:S id=\"q\" sizes=\"4\"><tt:Name>a&amp;b</tt:Name><tt:Enabled>false</tt:Enabled><tt:Port>-5</tt:Port>"
            "<tt:Level>0.500000</tt:Level><tt:Mode>AUTO</tt:Mode><tt:Item>x</tt:Item><tt:Item>y</tt:Item>"
            "<tt:Inner token=\"t&lt;\"/><tt:Timeout>P3D</tt:Timeout><tt:Data>/w==</tt:Data></tds:S>");

  // Written and read back gives the same value.
  pugi::xml_document document;
  const std::string declared = "<tds:S xmlns:tds='urn:tds' xmlns:tt='urn:tt'" + xml.substr(6);
  EXPECT_EQ(Sample(Parse(document, declared)), value);

  Sample other = value;
  other.Item = {"y", "x"};
  EXPECT_EQ(other, value);
  other.Item = {"y", "x", "x"};
  EXPECT_NE(other, value);
  other = value;
  other.Inner.reset();
  EXPECT_NE(other, value);
  other = value;
  other.Level = std::nanf("");
  EXPECT_NE(other, other);

  value.Mode = static_cast<SAMPLEMODE>(9);
  EXPECT_THROW(
      {
        try {
          value.ToXml("tds:S");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid SAMPLEMODE");
          throw;
        }
      },
      std::runtime_error);
}

TEST(SchemaEnums, TextsIgnoreCase) {
  for (const char* text : {"on", "On", "ON"}) EXPECT_EQ(EnumFromText<SAMPLEMODE>(text), SAMPLEMODE::ON);
  for (const char* text : {"", " ON", "ONN", "1"}) EXPECT_EQ(EnumFromText<SAMPLEMODE>(text), std::nullopt);
  EXPECT_EQ(EnumToText(SAMPLEMODE::AUTO), "AUTO");
  EXPECT_THROW(EnumToText(static_cast<SAMPLEMODE>(-1)), std::runtime_error);
}

TEST(XmlElementValue, ParseWriteAndCompare) {
  pugi::xml_document document;
  const XmlElementValue ref(Parse(document, "<a:Ref xmlns:a='urn:a' x='1'>v</a:Ref>"));
  EXPECT_EQ(ref.name, "a:Ref");
  EXPECT_EQ(ref.attributes, (std::vector<std::pair<std::string, std::string>>{{"xmlns:a", "urn:a"}, {"x", "1"}}));
  EXPECT_EQ(ref.text, "v");
  EXPECT_TRUE(ref.children.empty());
  EXPECT_EQ(ref.ToXml(), "<a:Ref xmlns:a=\"urn:a\" x=\"1\">v</a:Ref>");

  const XmlElementValue mixed(Parse(document, "<m>before<!--c--><?pi x?><c k='&quot;'>&amp;</c>after<e/></m>"));
  EXPECT_EQ(mixed.text, "before");
  ASSERT_EQ(mixed.children.size(), 2u);
  EXPECT_EQ(mixed.ToXml(), "<m>before<c k=\"&quot;\">&amp;</c><e></e></m>");

  const XmlElementValue a(Parse(document, "<r p='1' q='2'><x/><y/></r>"));
  const XmlElementValue b(Parse(document, "<r q='2' p='1'><y/><x/></r>"));
  const XmlElementValue c(Parse(document, "<r q='2' p='1' z='3'><y/><x/></r>"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, XmlElementValue(Parse(document, "<r p='1' q='2'><x/><x/></r>")));

  XmlElementValue copy = ref;
  copy.attributes.emplace_back("a:IsReferenceParameter", "true");
  EXPECT_EQ(ref.attributes.size(), 2u);
  EXPECT_NE(copy, ref);
}

TEST(XmlElementValue, DeepInputIsCutAtTheDepthLimit) {
  std::string xml;
  for (int i = 0; i < 5000; ++i) xml += "<n>";
  for (int i = 0; i < 5000; ++i) xml += "</n>";
  pugi::xml_document document;
  const XmlElementValue value(Parse(document, xml));
  int depth = 0;
  for (const XmlElementValue* v = &value; !v->children.empty(); v = &v->children[0]) ++depth;
  EXPECT_EQ(depth, XmlElementValue::kMaxDepth);
}

}  // namespace
}  // namespace onvif
