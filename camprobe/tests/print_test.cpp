// The printers of camprobe on hand-built values: token lists, the clock line and every optional line
// of a video source configuration.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "camprobe/print.hpp"

namespace {

using Lines = std::vector<std::string>;

struct Item {
  std::optional<std::string> token;
};
struct Rectangle {
  std::optional<int> x, y, width, height;
};
enum class RotateMode { kOff, kOn, kAuto };
struct Rotation {
  std::optional<RotateMode> Mode;
  std::optional<int> Degree;
};
struct Configuration {
  std::optional<std::string> token;
  std::optional<std::string> Name;
  std::optional<int> UseCount;
  std::optional<std::string> SourceToken;
  std::optional<Rectangle> Bounds;
  std::optional<Rotation> Rotate;
};
std::string ModeText(RotateMode mode) {
  return mode == RotateMode::kOff ? "OFF" : mode == RotateMode::kOn ? "ON" : "AUTO";
}

TEST(CamprobePrint, TokensInOrderSkippingItemsWithoutOne) {
  EXPECT_EQ(camprobe::TokenLines(std::vector<Item>{}), Lines{});
  EXPECT_EQ(camprobe::TokenLines(std::vector<Item>{{"b"}, {}, {"a"}, {""}}), (Lines{"b", "a", ""}));
}

TEST(CamprobePrint, ClockLineHasNoLeadingZeros) {
  using boost::posix_time::time_from_string;
  EXPECT_EQ(camprobe::ClockLine(time_from_string("2024-03-05 07:03:09")), "2024/Mar/5 7:3:9");
  EXPECT_EQ(camprobe::ClockLine(time_from_string("2023-12-31 23:59:59")), "2023/Dec/31 23:59:59");
  EXPECT_EQ(camprobe::ClockLine(time_from_string("2000-01-01 00:00:00")), "2000/Jan/1 0:0:0");
}

TEST(CamprobePrint, VideoSourceConfigurationLines) {
  struct Case {
    const char* name;
    Configuration configuration;
    Lines lines;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"everything",
       {"vsc", "Main", 2, "vs", Rectangle{0, -8, 1920, 1080}, Rotation{RotateMode::kAuto, 90}},
       {"Token: vsc", "Name: Main", "UseCount: 2", "SourceToken: vs", "Bounds", "  x: 0", "  y: -8", "  width: 1920",
        "  height: 1080", "Rotate:", "  Mode: AUTO", "  Degree: 90"}},
      {"bounds without height",
       {{}, "Main", 0, {}, Rectangle{1, 2, 3, {}}, {}},
       {"Name: Main", "UseCount: 0", "Bounds", "  x: 1", "  y: 2", "  width: 3"}},
      {"empty headings", {{}, {}, {}, {}, Rectangle{}, Rotation{}}, {"Bounds", "Rotate:"}},
      {"rotate degree only", {{}, {}, {}, {}, {}, Rotation{{}, 180}}, {"Rotate:", "  Degree: 180"}},
      {"rotate mode only", {"t", {}, {}, {}, {}, Rotation{RotateMode::kOff, {}}}, {"Token: t", "Rotate:", "  Mode: OFF"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(camprobe::VideoSourceConfigurationLines(c.configuration, ModeText), c.lines) << c.name;
  }
}

}  // namespace
