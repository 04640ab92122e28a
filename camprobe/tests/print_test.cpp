// The printers of camprobe on hand-built values: token lists, the clock line and every optional line
// of a video source configuration.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "camprobe/print.hpp"
#include "onvif/schema/media_values.hpp"

namespace {

using Lines = std::vector<std::string>;

// TokenLines keeps the items' order and leaves out each item whose token is not set, while an
// empty token still gives a line: of four sources with tokens "b", none, "a" and "", three lines
// come back.
TEST(CamprobePrint, TokensInOrderSkippingItemsWithoutOne) {
  EXPECT_EQ(camprobe::TokenLines(std::vector<onvif::Profile>{}), Lines{});
  std::vector<onvif::VideoSource> sources(4);
  sources[0].token = "b";
  sources[2].token = "a";
  sources[3].token = "";
  EXPECT_EQ(camprobe::TokenLines(sources), (Lines{"b", "a", ""}));
}

// The date is year/abbreviated month/day and the time hour:minute:second, each number printed
// without padding, so 07:03:09 gives 7:3:9 and midnight gives 0:0:0.
TEST(CamprobePrint, ClockLineHasNoLeadingZeros) {
  using boost::posix_time::time_from_string;
  EXPECT_EQ(camprobe::ClockLine(time_from_string("2024-03-05 07:03:09")), "2024/Mar/5 7:3:9");
  EXPECT_EQ(camprobe::ClockLine(time_from_string("2023-12-31 23:59:59")), "2023/Dec/31 23:59:59");
  EXPECT_EQ(camprobe::ClockLine(time_from_string("2000-01-01 00:00:00")), "2000/Jan/1 0:0:0");
}

// Sets the rectangle field by field, so a case can leave any of its four values unset.
onvif::IntRectangle Rectangle(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                              std::optional<int> height) {
  onvif::IntRectangle rectangle;
  rectangle.x = x;
  rectangle.y = y;
  rectangle.width = width;
  rectangle.height = height;
  return rectangle;
}

// Sets the rotation the same way, so a case can leave its mode, its degree or both unset.
onvif::Rotate Rotation(std::optional<onvif::ROTATEMODE> mode, std::optional<int> degree) {
  onvif::Rotate rotate;
  rotate.Mode = mode;
  rotate.Degree = degree;
  return rotate;
}

// Each case sets some optional fields and lists exactly the lines expected: an unset field prints
// nothing, while a set Bounds or Rotate prints its heading even with none of its own fields set,
// and its set fields follow indented by two spaces.
TEST(CamprobePrint, VideoSourceConfigurationLines) {
  struct Case {
    const char* name;
    std::optional<std::string> token, Name;
    std::optional<int> UseCount;
    std::optional<std::string> SourceToken;
    std::optional<onvif::IntRectangle> Bounds;
    std::optional<onvif::Rotate> Rotate;
    Lines lines;
  };
  const Case cases[] = {
      {"empty", {}, {}, {}, {}, {}, {}, {}},
      {"everything",
       "vsc",
       "Main",
       2,
       "vs",
       Rectangle(0, -8, 1920, 1080),
       Rotation(onvif::ROTATEMODE::AUTO, 90),
       {"Token: vsc", "Name: Main", "UseCount: 2", "SourceToken: vs", "Bounds", "  x: 0", "  y: -8", "  width: 1920",
        "  height: 1080", "Rotate:", "  Mode: AUTO", "  Degree: 90"}},
      {"bounds without height",
       {},
       "Main",
       0,
       {},
       Rectangle(1, 2, 3, {}),
       {},
       {"Name: Main", "UseCount: 0", "Bounds", "  x: 1", "  y: 2", "  width: 3"}},
      {"empty headings", {}, {}, {}, {}, onvif::IntRectangle(), onvif::Rotate(), {"Bounds", "Rotate:"}},
      {"rotate degree only", {}, {}, {}, {}, {}, Rotation({}, 180), {"Rotate:", "  Degree: 180"}},
      {"rotate mode only",
       "t",
       {},
       {},
       {},
       {},
       Rotation(onvif::ROTATEMODE::OFF, {}),
       {"Token: t", "Rotate:", "  Mode: OFF"}},
  };
  for (const auto& c : cases) {
    onvif::VideoSourceConfiguration configuration;
    configuration.token = c.token;
    configuration.Name = c.Name;
    configuration.UseCount = c.UseCount;
    configuration.SourceToken = c.SourceToken;
    configuration.Bounds = c.Bounds;
    configuration.Rotate = c.Rotate;
    // Streaming the case name into the message tells which row failed, since EXPECT_EQ lets the
    // loop go on past a mismatch.
    EXPECT_EQ(camprobe::VideoSourceConfigurationLines(configuration), c.lines) << c.name;
  }
}

}  // namespace
