// The schema value conventions: writers, the generic field engine (through a value type that uses
// every member kind), enumerations and the generic XML element value.
#include <array>
#include <memory>
#include <string_view>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/schema/date_time.hpp"
#include "onvif/schema/enum_table.hpp"
#include "onvif/schema/event_values.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/media_video.hpp"
#include "onvif/schema/reply_decoding.hpp"
#include "onvif/schema/xml_element_value.hpp"
#include "onvif/schema/xml_writers.hpp"
#include "testing/growth_check.hpp"

namespace onvif {

#define ONVIF_ENUM ONVIF_ENUM_DECLARE
ONVIF_ENUM(SAMPLEMODE, SampleMode, (OFF, "OFF")(ON, "ON", "Enabled")(AUTO, "AUTO"))
#undef ONVIF_ENUM

struct SampleInner {
  ONVIF_SCHEMA_VALUE(SampleInner, "tt:",
                     (attribute.Named("token"), std::optional<std::string>, Token)(attribute.Named("width"),
                                                                                   std::optional<int>, Width))
};

struct Sample {
  ONVIF_SCHEMA_VALUE(Sample, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<bool>, Enabled)(
                         element, std::optional<int>, Port)(element, std::optional<float>,
                                                            Level)(element, std::optional<SAMPLEMODE>,
                                                                   Mode)(element, std::vector<std::string>, Item)(
                         element, std::vector<SAMPLEMODE>, Modes)(element, std::optional<SampleInner>,
                                                                  Inner)(element, std::optional<Duration>, Timeout)(
                         element, std::optional<Bytes>, Data)(attribute, std::optional<std::string>,
                                                              id)(attribute.IntList(), std::vector<int>, sizes))
};

// Members inside one and two "Extension" wrappers, an element list and words in an attribute.
struct SampleExtended {
  ONVIF_SCHEMA_VALUE(SampleExtended, "tt:",
                     (element, std::optional<bool>,
                      A)(element.InExtension(), std::optional<bool>,
                         B)(element.InExtension(2).IntList(), std::vector<int>,
                            C)(element.InExtension(2).Named("D.1").Ordered(), std::vector<std::string>,
                               D_1)(attribute.Words(), std::optional<std::vector<std::string>>, Words))
};

// Simple content beside an attribute; attribute-only types with and without an end tag.
struct SampleText {
  ONVIF_SCHEMA_VALUE(SampleText,
                     "tt:", (text, std::optional<std::string>, Value)(attribute, std::optional<bool>, Critical))
};
struct SampleOpenAttributes {
  static constexpr schema::Form kForm{.end_tag = true, .declarations = " xmlns:x=\"urn:x\""};
  ONVIF_SCHEMA_VALUE(SampleOpenAttributes, "tt:", (attribute, std::optional<int>, Count))
};

ONVIF_SCHEMA_DEFINE(SampleInner)
ONVIF_SCHEMA_DEFINE(Sample)
ONVIF_SCHEMA_DEFINE(SampleExtended)
ONVIF_SCHEMA_DEFINE(SampleText)
ONVIF_SCHEMA_DEFINE(SampleOpenAttributes)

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
  EXPECT_EQ(ToXmlElement("tt:From", std::string("2024-01-01T00:00:00Z")), "<tt:From>2024-01-01T00:00:00Z</tt:From>");
  // A plain text is escaped like every other text (it used to be written raw).
  EXPECT_EQ(ToXmlElement("tt:Name", std::string("a<b")), "<tt:Name>a&lt;b</tt:Name>");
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

// The five special characters always become entities; tabs and line breaks become character
// references only where asked (every XmlElementValue text and attribute value), and nothing else does.
TEST(XmlWriters, EscapedTextsWithAndWithoutWhitespaceReferences) {
  struct Case {
    std::string text;
    std::string raw;
    std::string referenced;
  };
  const Case cases[] = {
      {"a\tb\nc\rd", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
      {"\r\n\t", "\r\n\t", "&#13;&#10;&#9;"},
      {"\n\n", "\n\n", "&#10;&#10;"},
      {"&\"'<>", "&amp;&quot;&apos;&lt;&gt;", "&amp;&quot;&apos;&lt;&gt;"},
      {"<\n>&\t", "&lt;\n&gt;&amp;\t", "&lt;&#10;&gt;&amp;&#9;"},
      {" \v\f\xC2\x85", " \v\f\xC2\x85", " \v\f\xC2\x85"},
      {"plain", "plain", "plain"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string raw = "x";  // appended to what is there
    std::string referenced = "x";
    AppendXmlEscaped(raw, c.text);
    AppendXmlEscaped(referenced, c.text, XmlWhitespace::kAsReferences);
    EXPECT_EQ(raw, "x" + c.raw) << c.text;
    EXPECT_EQ(referenced, "x" + c.referenced) << c.text;
  }
}

TEST(SchemaFields, ParseFollowsTheConventions) {
  pugi::xml_document document;
  const pugi::xml_node node =
      Parse(document,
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

// Every value read from a reply is charged to its decoding budget where it is stored, not only the
// value that holds it: the items of lists cut from one text (words and integers by the engine, the
// encodings by the hand-written video source mode) and repeated texts. Each document holds more
// than a 1 MiB budget once read.
TEST(SchemaFields, EveryValueReadIsChargedToTheDecodingBudget) {
  const auto repeat = [](std::string_view item, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text.append(item);
    return text;
  };
  const auto numbered = [](const char* before, const char* after, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) absl::StrAppend(&text, before, i, after);
    return text;
  };
  struct Case {
    const char* what;
    std::string xml;
    void (*read)(const pugi::xml_node&);
  };
  const Case cases[] = {
      {"words in an attribute", "<m Words=\"" + repeat("w ", 100000) + "\"/>",
       [](const pugi::xml_node& node) { (void)SampleExtended(node); }},
      {"integers in an attribute", "<m sizes=\"" + repeat("7 ", 400000) + "\"/>",
       [](const pugi::xml_node& node) { (void)Sample(node); }},
      {"repeated text elements", "<m>" + repeat("<Item/>", 40000) + "</m>",
       [](const pugi::xml_node& node) { (void)Sample(node); }},
      {"encodings of a video source mode", "<m><Encodings>" + repeat("H264 ", 300000) + "</Encodings></m>",
       [](const pugi::xml_node& node) { (void)media::VideoSourceMode(node); }},
      {"the text of an element item's child", "<m><x>" + repeat("t", 1200000) + "</x></m>",
       [](const pugi::xml_node& node) { (void)ElementItem(node); }},
      {"an attribute of an element item's child", "<m><x a='" + repeat("v", 1200000) + "'/></m>",
       [](const pugi::xml_node& node) { (void)ElementItem(node); }},
      {"the topics of a topic set, merged before they are read", "<m>" + numbered("<t", "/>", 20000) + "</m>",
       [](const pugi::xml_node& node) { (void)TopicSetType(node); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document document;
    const pugi::xml_node node = Parse(document, c.xml);
    const ReplyDecoding decoding(std::size_t{1024} * 1024);
    std::string error;
    try {
      c.read(node);
    } catch (const ReplyTooLarge& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Reply decodes to more than 1 MiB");
  }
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

// Tabs and line breaks in texts, attribute values and namespace names are written as character
// references, so that the XML takes one line and each value reads back as it was (a raw one in an
// attribute would read as a blank).
TEST(XmlElementValue, TabsAndLineBreaksAreWrittenAsCharacterReferences) {
  XmlElementValue item("p:i", {{"a", "1\t2\n3\r4"}}, "5\n6", {});
  item.namespaces.push_back(std::make_shared<const NamespaceDeclaration>("xmlns:p", "urn:\tp"));
  const XmlElementValue value("m", {{"b", "\r\n"}}, "\t", {item});
  const std::string xml = value.ToXml();
  EXPECT_EQ(xml, "<m xmlns:p=\"urn:&#9;p\" b=\"&#13;&#10;\">&#9;<p:i a=\"1&#9;2&#10;3&#13;4\">5&#10;6</p:i></m>");
  pugi::xml_document document;
  const pugi::xml_node m = Parse(document, xml);
  EXPECT_STREQ(m.attribute("xmlns:p").value(), "urn:\tp");
  EXPECT_STREQ(m.attribute("b").value(), "\r\n");
  EXPECT_STREQ(m.text().get(), "\t");
  EXPECT_STREQ(m.child("p:i").attribute("a").value(), "1\t2\n3\r4");
  EXPECT_STREQ(m.child("p:i").text().get(), "5\n6");

  // The same through an item of any content: its shared declarations and its text children.
  const ElementItem any({item, XmlElementValue("", {}, "7\r\n8", {})});
  const std::string item_xml = any.ToXml("tt:E");
  EXPECT_EQ(item_xml, "<tt:E xmlns:p=\"urn:&#9;p\"><p:i a=\"1&#9;2&#10;3&#13;4\">5&#10;6</p:i>7&#13;&#10;8</tt:E>");
  const pugi::xml_node e = Parse(document, item_xml);
  EXPECT_STREQ(e.attribute("xmlns:p").value(), "urn:\tp");
  EXPECT_STREQ(e.child("p:i").attribute("a").value(), "1\t2\n3\r4");
  EXPECT_STREQ(e.last_child().value(), "7\r\n8");
}

// What descendants inherit from outside the element written is declared once, on it; a prefix that a
// descendant binds itself keeps its own binding. The output reads back with the same namespaces.
TEST(XmlElementValue, InheritedDeclarationsAreWrittenOnceAtTheOutermostElement) {
  pugi::xml_document document;
  const pugi::xml_node outer = Parse(document,
                                     "<r xmlns:p='urn:p' xmlns:q='urn:q' xmlns='urn:d'><m xmlns:s='urn:s'><p:a/>"
                                     "<p:b q:x='1'/><c xmlns:p='urn:other'><p:d/><q:e/></c><s:f/><p:g/></m></r>");
  const std::string xml = XmlElementValue(outer.first_child()).ToXml();
  EXPECT_EQ(xml,
            "<m xmlns=\"urn:d\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" xmlns:s=\"urn:s\"><p:a></p:a><p:b q:x=\"1\"></p:b>"
            "<c xmlns:p=\"urn:other\"><p:d></p:d><q:e></q:e></c><s:f></s:f><p:g></p:g></m>");
  pugi::xml_document reread;
  EXPECT_TRUE(reread.load_string(xml.c_str()));

  // A declaration already in force is known by its text, not by which copy holds it; one of the same
  // length that names another namespace is written.
  for (const auto& [inherited, written] : {std::pair("urn:a", ""), std::pair("urn:b", " xmlns:p=\"urn:b\"")}) {
    XmlElementValue child("p:x", {}, "", {});
    child.namespaces.push_back(std::make_shared<const NamespaceDeclaration>("xmlns:p", inherited));
    const XmlElementValue made("m", {{"xmlns:p", "urn:a"}}, "", {child, child});
    EXPECT_EQ(made.ToXml(), absl::StrCat("<m xmlns:p=\"urn:a\"><p:x", written, "></p:x><p:x", written, "></p:x></m>"));
  }
}

// Each prefix of an element's and its attributes' names resolves to the nearest declaration: the
// element's own (nothing inherited), an ancestor's within or around what is read, or none.
TEST(XmlElementValue, PrefixedAttributesResolveToTheNearestDeclaration) {
  pugi::xml_document document;
  const pugi::xml_node outer =
      Parse(document,
            "<r xmlns:q='urn:q' xmlns:p='urn:outer'><e p:a='1' q:b='2' u:c='3' xml:lang='en' d='4' xmlns:p='urn:own'>"
            "<k p:x='5' q:y='6' q:z='7'/></e></r>");
  const XmlElementValue element(outer.first_child());
  using Declarations = std::vector<NamespaceDeclaration>;
  auto declarations = [](const XmlElementValue& value) {
    Declarations out;
    for (const auto& declaration : value.namespaces) out.push_back(*declaration);
    return out;
  };
  EXPECT_EQ(declarations(element), (Declarations{{"xmlns:q", "urn:q"}}));
  ASSERT_EQ(element.children.size(), 1u);
  EXPECT_EQ(declarations(element.children[0]), (Declarations{{"xmlns:p", "urn:own"}, {"xmlns:q", "urn:q"}}));
  EXPECT_EQ(element.children[0].namespaces[1], element.namespaces[0]);  // one shared copy

  // Many attributes of one prefix that the element declares last, and many prefixes declared around
  // it: each name is looked up once, not against every attribute.
  std::string many = "<r";
  for (int i = 0; i < 2000; ++i) many += " xmlns:n" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
  many += "><e";
  for (int i = 0; i < 20000; ++i) many += " p:a" + std::to_string(i) + "=''";
  for (int i = 0; i < 2000; ++i) many += " n" + std::to_string(i) + ":b=''";
  many += " xmlns:p='urn:p'><p:c/></e></r>";
  const XmlElementValue crowded(Parse(document, many).first_child());
  ASSERT_EQ(crowded.namespaces.size(), 2000u);
  EXPECT_EQ(*crowded.namespaces[1999], NamespaceDeclaration("xmlns:n1999", "urn:1999"));
  EXPECT_EQ(declarations(crowded.children.at(0)), (Declarations{{"xmlns:p", "urn:p"}}));
}

// Values read one at a time below an ancestor with many attributes: the decoding reads each
// ancestor's attributes once for all of them, and each value still inherits the nearest declaration
// of each prefix it uses.
TEST(XmlElementValue, AncestorsAttributesAreReadOnceForAllValuesBelowThem) {
  constexpr int kDeclarations = 1000;
  constexpr int kValues = 100;
  std::string xml = "<r xmlns:p='urn:outer' xmlns:q='urn:q'><m";
  for (int i = 0; i < kDeclarations; ++i) absl::StrAppend(&xml, " xmlns:d", i, "='urn:d", i, "' d", i, ":a='v'");
  xml += " xmlns:p='urn:inner'>";
  for (int i = 0; i < kValues; ++i) xml += "<w><p:v q:a='1'/></w>";
  xml += "</m></r>";
  pugi::xml_document document;
  const pugi::xml_node m = Parse(document, xml).first_child();
  const ReplyDecoding decoding(static_cast<std::size_t>(-1));
  std::vector<XmlElementValue> values;
  for (const pugi::xml_node& w : m.children()) values.emplace_back(w.first_child());
  ASSERT_EQ(values.size(), std::size_t{kValues});
  // <m>'s attributes and <r>'s two.
  EXPECT_EQ(decoding.AttributesScanned(), std::size_t{2 * kDeclarations + 1 + 2});
  for (const XmlElementValue& value : {values.front(), values.back()}) {
    EXPECT_EQ(value.ToXml(), "<p:v xmlns:p=\"urn:inner\" xmlns:q=\"urn:q\" q:a=\"1\"></p:v>");
  }
}

// A long namespace name that many elements inherit costs its length a bounded number of times in
// reading and writing back, wherever it is declared: an input four times larger in both the count of
// elements and the length of the name takes about four times as long, not sixteen. The text written
// is the declaration once, on the outermost element, and each element as it was.
TEST(XmlElementValue, LongNamespaceInheritedByManyElementsCostsTimeLinearInTheInput) {
  struct Row {
    const char* name;
    const char* attribute;  // the declaration
    bool on_parent;         // declared on the parent of the element written, else on that element
    const char* child;      // the name of each inheriting element
    bool item;              // the children read and written as an element item's
  };
  const Row rows[] = {
      {"prefix declared above", "xmlns:p", true, "p:a", false},
      {"prefix declared on the element", "xmlns:p", false, "p:a", false},
      {"default namespace declared above", "xmlns", true, "a", false},
      {"element item, prefix declared above", "xmlns:p", true, "p:a", true},
  };
  struct Input {
    pugi::xml_document document;
    pugi::xml_node element;
    std::string expected;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto input = [&](int count, std::size_t length) {
      auto made = std::make_unique<Input>();
      const std::string declaration = absl::StrCat(" ", row.attribute, "='urn:", std::string(length, 'n'), "'");
      std::string xml =
          absl::StrCat("<r", row.on_parent ? declaration : "", "><m", row.on_parent ? "" : declaration, ">");
      made->expected = absl::StrCat("<m ", row.attribute, "=\"urn:", std::string(length, 'n'), "\">");
      for (int i = 0; i < count; ++i) {
        absl::StrAppend(&xml, "<", row.child, "/>");
        absl::StrAppend(&made->expected, "<", row.child, "></", row.child, ">");
      }
      xml += "</m></r>";
      made->expected += "</m>";
      made->element = Parse(made->document, xml).first_child();
      return made;
    };
    auto written = [&](const Input& in) {
      const ReplyDecoding decoding(static_cast<std::size_t>(-1));
      return row.item ? ElementItem(in.element).ToXml("m") : XmlElementValue(in.element).ToXml();
    };
    const auto small = input(2000, 1024 * 1024);
    const auto large = input(8000, 4 * 1024 * 1024);
    EXPECT_TRUE(written(*small) == small->expected);  // not printed whole: megabytes
    EXPECT_TRUE(written(*large) == large->expected);
    const testing_support::Growth growth =
        testing_support::MeasureGrowth([&] { written(*small); }, [&] { written(*large); }, 3);
    EXPECT_LE(growth.Ratio(), testing_support::kMaxGrowthFor4x)
        << growth.small_seconds << " s, 4x: " << growth.large_seconds << " s";
  }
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

namespace onvif {
namespace {

pugi::xml_node Load(pugi::xml_document& document, const std::string& xml) {
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  return document.document_element();
}

TEST(SchemaEngine, ExtensionMembersAreReadFromTheirLevelOnly) {
  pugi::xml_document document;
  const SampleExtended value(
      Load(document,
           "<S Words=' a  b'><A>1</A><B>1</B><C>9</C>"
           "<x:Extension xmlns:x='urn:x'><B>true</B><C>8</C><Extension><C>1  2 x 99999999999 -3</C>"
           "<C>4</C><D.1>q</D.1><D.1>p</D.1></Extension></x:Extension></S>"));
  EXPECT_EQ(value.A, true);
  EXPECT_EQ(value.B, true);
  EXPECT_EQ(value.C, (std::vector<int>{1, 2, -3, 4}));
  EXPECT_EQ(value.D_1, (std::vector<std::string>{"q", "p"}));
  EXPECT_EQ(value.Words, (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(
      value.ToXml("tt:S"),
      "<tt:S Words=\" a b\"><tt:A>true</tt:A><tt:Extension><tt:B>true</tt:B><tt:Extension><tt:C>1</tt:C><tt:C>2</tt:C>"
      "<tt:C>-3</tt:C><tt:C>4</tt:C><tt:D.1>q</tt:D.1><tt:D.1>p</tt:D.1></tt:Extension></tt:Extension></tt:S>");

  SampleExtended reordered = value;
  std::swap(reordered.D_1[0], reordered.D_1[1]);
  EXPECT_NE(reordered, value);  // an Ordered() list compares position by position
  std::swap(reordered.C[0], reordered.C[1]);
  std::swap(reordered.D_1[0], reordered.D_1[1]);
  EXPECT_EQ(reordered, value);

  // Wrappers are written only around set members; an unset word list writes no attribute.
  EXPECT_EQ(SampleExtended(std::nullopt, std::nullopt, {5}, {}, std::nullopt).ToXml("n"),
            "<n><tt:Extension><tt:Extension><tt:C>5</tt:C></tt:Extension></tt:Extension></n>");
  EXPECT_EQ(SampleExtended(true, std::nullopt, {}, {}, std::vector<std::string>{}).ToXml("n"),
            "<n Words=\"\"><tt:A>true</tt:A></n>");
}

TEST(SchemaEngine, SimpleContentAndAttributeOnlyForms) {
  pugi::xml_document document;
  const SampleText usage(
      Load(document, "<k:KeyUsage xmlns:k='urn:k' k:Critical='1'>a &amp; b<x>ignored</x></k:KeyUsage>"));
  EXPECT_EQ(usage, SampleText("a & b", true));
  EXPECT_EQ(usage.ToXml("tt:KeyUsage"), "<tt:KeyUsage Critical=\"true\">a &amp; b</tt:KeyUsage>");
  EXPECT_EQ(SampleText(Load(document, "<K/>")), SampleText("", std::nullopt));  // simple content is always set
  EXPECT_EQ(SampleText().ToXml("K"), "<K></K>");

  EXPECT_EQ(SampleInner().ToXml("tt:I"), "<tt:I/>");
  EXPECT_EQ(SampleOpenAttributes(3).ToXml("tt:O"), "<tt:O xmlns:x=\"urn:x\" Count=\"3\"></tt:O>");
}

TEST(SchemaEngine, EnumerationTableGeneratesReaderWriterAndAliases) {
  EXPECT_EQ(GetSampleMode("auto"), SAMPLEMODE::AUTO);
  EXPECT_EQ(GetSampleMode("ENABLED"), SAMPLEMODE::ON);  // alias
  EXPECT_EQ(GetSampleMode("Enabled "), std::nullopt);
  EXPECT_EQ(ToString(SAMPLEMODE::ON), "ON");
  EXPECT_EQ(ToXmlElement("tt:M", std::optional<SAMPLEMODE>(SAMPLEMODE::OFF)), "<tt:M>OFF</tt:M>");
  EXPECT_EQ(ToXmlElement("tt:M", std::optional<SAMPLEMODE>()), "");
  try {
    ToString(static_cast<SAMPLEMODE>(3));
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid SAMPLEMODE");
  }
  // A value holding a bad enumerator writes nothing at all.
  Sample sample;
  sample.Modes = {SAMPLEMODE::ON, static_cast<SAMPLEMODE>(7)};
  std::string out = "kept";
  EXPECT_THROW(sample.AppendXml(out, {"tt:", "S"}), std::runtime_error);
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace onvif
