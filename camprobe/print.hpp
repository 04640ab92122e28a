#pragma once
// The output of camprobe's commands as lines of text, one value per line, built from the ONVIF
// values the commands receive. Pure functions; the caller prints the lines.
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <absl/strings/str_cat.h>

namespace camprobe {

// The token of every item that has one, in the given order; items without a token give no line.
template <class List>
std::vector<std::string> TokenLines(const List& items) {
  std::vector<std::string> lines;
  for (const auto& item : items) {
    if (item.token) lines.push_back(*item.token);
  }
  return lines;
}

// "2024/Mar/5 7:3:9": the date with the month's English abbreviation, numbers without leading zeros.
std::string ClockLine(const boost::posix_time::ptime& time);

// The fields of a video source configuration that are present, one line each, with the Bounds and
// Rotate headings followed by their present members indented by two blanks. `ModeText` turns the
// rotate mode into its schema text.
template <class Configuration, class ModeText>
std::vector<std::string> VideoSourceConfigurationLines(const Configuration& configuration, ModeText mode_text) {
  std::vector<std::string> lines;
  auto add = [&lines](const char* label, const auto& value) {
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
    if (rotate->Mode) lines.push_back("  Mode: " + mode_text(*rotate->Mode));
    add("  Degree: ", rotate->Degree);
  }
  return lines;
}

}  // namespace camprobe
