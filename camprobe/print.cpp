/*
 * Turns the camera's clock and a video source configuration into printable lines. ClockLine joins
 * date and time numbers without zero padding. VideoSourceConfigurationLines writes one labelled
 * line per field that is present, and adds the Bounds and Rotate headings only when those parts
 * exist.
 */
#include "camprobe/print.hpp"

#include <absl/strings/str_cat.h>

#include "onvif/schema/media_values.hpp"

namespace camprobe {

std::string ClockLine(const boost::posix_time::ptime& time) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto date = time.date();
  const auto clock = time.time_of_day();
  // month() counts from 1, so March (3) picks kMonths[2], "Mar".
  return absl::StrCat(static_cast<int>(date.year()), "/", kMonths[date.month() - 1], "/", static_cast<int>(date.day()),
                      " ", clock.hours(), ":", clock.minutes(), ":", clock.seconds());
}

std::vector<std::string> VideoSourceConfigurationLines(const onvif::VideoSourceConfiguration& configuration) {
  std::vector<std::string> lines;
  // Each value is optional: an absent one gives no line, and a present one is dereferenced into
  // the text.
  const auto add = [&lines](const char* label, const auto& value) {
    if (value) lines.push_back(absl::StrCat(label, *value));
  };
  add("Token: ", configuration.token);
  add("Name: ", configuration.Name);
  add("UseCount: ", configuration.UseCount);
  add("SourceToken: ", configuration.SourceToken);
  if (const auto& bounds = configuration.Bounds) {
    lines.push_back("Bounds");
    add("  x: ", bounds->x);
    add("  y: ", bounds->y);
    add("  width: ", bounds->width);
    add("  height: ", bounds->height);
  }
  if (const auto& rotate = configuration.Rotate) {
    lines.push_back("Rotate:");
    // Mode is an enumeration, so it goes through onvif::ToString instead of add.
    if (rotate->Mode) lines.push_back("  Mode: " + onvif::ToString(*rotate->Mode));
    add("  Degree: ", rotate->Degree);
  }
  return lines;
}

}  // namespace camprobe
