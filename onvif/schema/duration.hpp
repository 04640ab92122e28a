#pragma once
// xs:duration values: parse, print and total length. Kept apart from the date and time values so
// that values holding a duration need not pull in the date library. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "onvif/schema/fields.hpp"

namespace onvif {

// xs:duration. The fields hold what they were given; nothing is normalised.
struct Duration {
  Duration() = default;
  Duration(std::int64_t years, std::int64_t months, std::int64_t days, std::int64_t hours, std::int64_t minutes,
           std::int64_t seconds, std::int64_t milliseconds)
      : years(years),
        months(months),
        days(days),
        hours(hours),
        minutes(minutes),
        seconds(seconds),
        milliseconds(milliseconds) {}
  Duration(std::int64_t years, std::int64_t months, std::int64_t days, std::int64_t hours, std::int64_t minutes,
           std::int64_t seconds)
      : Duration(years, months, days, hours, minutes, seconds, 0) {}
  // Days, hours, minutes and seconds of a number of seconds.
  explicit Duration(std::int64_t total_seconds);

  bool operator==(const Duration&) const = default;

  // The xs:duration text ("PT0S" when every field is 0).
  std::string ToString() const;
  // A year counts 365 days and a month 31 days.
  std::int64_t TotalMilliseconds() const;

  std::int64_t years = 0;
  std::int64_t months = 0;
  std::int64_t days = 0;
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
  std::int64_t milliseconds = 0;
};

// An xs:duration text; unset when it does not match or a number cannot be represented. Only the
// time components may have fractions, which flow into the smaller fields.
std::optional<Duration> GetDuration(const std::string& text);

template <>
struct TextCodec<Duration> {
  static std::optional<Duration> Read(const std::string& text) { return GetDuration(text); }
  static std::string Write(const Duration& value) { return value.ToString(); }
};

}  // namespace onvif
