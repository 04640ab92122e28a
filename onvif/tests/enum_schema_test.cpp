// The texts of every enumeration table row against the enumeration values of the official ONVIF
// schema, read when the test runs, so that a misspelt, missing or extra text in the table shows.
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "onvif/schema/enums.hpp"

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

TEST(EnumerationTable, TextsAreTheOfficialSchemaValues) {
  const std::string path = std::string(TAVORIN_ONVIF_SCHEMAS) + "/onvif-specs/wsdl/ver10/schema/onvif.xsd";
  pugi::xml_document schema;
  ASSERT_TRUE(schema.load_file(path.c_str())) << "cannot read " << path;
#define ONVIF_ENUM(NAME, Reader, Values) CheckAgainstSchema<NAME>(schema, #NAME, #Reader);
#include "onvif/schema/enums.def"
#undef ONVIF_ENUM
}

}  // namespace
}  // namespace onvif
