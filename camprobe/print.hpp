#pragma once
// The output of camprobe's commands as lines of text, one value per line, built from the ONVIF
// values the commands receive. Pure functions; the caller prints the lines.
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace onvif {
struct VideoSourceConfiguration;
}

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

// The fields of a video source configuration that are present, one line each; the Bounds and Rotate
// headings are followed by their present members, indented by two blanks.
std::vector<std::string> VideoSourceConfigurationLines(const onvif::VideoSourceConfiguration& configuration);

}  // namespace camprobe
