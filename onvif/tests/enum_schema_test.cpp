// The texts of every text-to-enumeration table of the library (the rows of enums.def and the
// tables kept beside their values, such as the video encoding) against the enumeration values of the
// official ONVIF schema, read when the test runs, so that a misspelt, missing or extra text shows.
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "onvif/schema/enums.hpp"
#include "onvif/schema/media_video_encoding.hpp"

namespace onvif {
namespace {

// The schema's name of a row's simple type: the reader's name, except where the schema names the
// type otherwise (its own spelling kept).
std::string SchemaTypeName(const std::string& row, const std::string& reader) {
  if (row == "DATETIMETYPE") return "SetDateTimeType";
  if (row == "SCOPEDEFINITIONTYPE") return "ScopeDefinition";
  if (row == "DOT11AUTHANDMANAGEMENTSUITE") return "Dot11AuthAndMangementSuite";
  if (row == "BACKLIGHTCOMPENSATION") return "BacklightCompensationMode";
  return reader;
}

std::set<std::string> SchemaValues(const pugi::xml_document& schema, const std::string& type) {
  std::set<std::string> values;
  const std::string path = "/*[local-name()='schema']/*[local-name()='simpleType'][@name='" + type +
                           "']/*[local-name()='restriction']/*[local-name()='enumeration']";
  for (const pugi::xpath_node& value : schema.select_nodes(path.c_str())) {
    values.insert(value.node().attribute("value").value());
  }
  return values;
}

template <class E>
void CheckAgainstSchema(const pugi::xml_document& schema, const char* row, const char* reader) {
  SCOPED_TRACE(row);
  const auto& texts = EnumTraits<E>::texts;
  const std::set<std::string> table(texts.begin(), texts.end());
  EXPECT_EQ(table.size(), texts.size()) << "a text repeats";
  const std::set<std::string> expected = SchemaValues(schema, SchemaTypeName(row, reader));
  EXPECT_FALSE(expected.empty()) << "no enumeration " << SchemaTypeName(row, reader) << " in the schema";
  EXPECT_EQ(table, expected);
}

class EnumerationTable : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(TAVORIN_ONVIF_SCHEMAS) + "/onvif-specs/wsdl/ver10/schema/onvif.xsd";
    ASSERT_TRUE(schema_.load_file(path.c_str())) << "cannot read " << path;
  }
  pugi::xml_document schema_;
};

TEST_F(EnumerationTable, TextsAreTheOfficialSchemaValues) {
#define ONVIF_ENUM(NAME, Reader, Values) CheckAgainstSchema<NAME>(schema_, #NAME, #Reader);
#include "onvif/schema/enums.def"
#undef ONVIF_ENUM
}

// The video encoding keeps its own table (its texts compare exactly). It writes the values of
// tt:VideoEncoding and H265, which that type lacks and which the schema names in
// tt:VideoEncodingMimeNames; every text it writes reads back as its value.
TEST_F(EnumerationTable, VideoEncodingTextsAreTheOfficialSchemaValues) {
  std::set<std::string> written;
  std::size_t count = 0;
  for (int value = 0; value < 64; ++value, ++count) {
    std::string text;
    try {
      text = ToString(static_cast<VIDEOENCODING>(value));
    } catch (const std::runtime_error&) {
      break;
    }
    written.insert(text);
    EXPECT_EQ(GetVideoEncoding(text), static_cast<VIDEOENCODING>(value)) << text;
  }
  EXPECT_EQ(written.size(), count) << "a text repeats";
  std::set<std::string> expected = SchemaValues(schema_, "VideoEncoding");
  ASSERT_FALSE(expected.empty()) << "no enumeration VideoEncoding in the schema";
  ASSERT_EQ(SchemaValues(schema_, "VideoEncodingMimeNames").count("H265"), 1u);
  expected.insert("H265");
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace onvif
