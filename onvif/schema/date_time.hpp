#pragma once
// The time values of the ONVIF client: tt:Date, tt:Time, tt:DateTime, xs:dateTime texts, xs:duration
// and tt:TimeZone.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/local_time/posix_time_zone.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <pugixml.hpp>

#include "onvif/schema/fields.hpp"

namespace onvif {

// tt:Date: a calendar date as separate fields; nothing is range-checked until GetDate.
struct Date {
  ONVIF_SCHEMA_VALUE(Date, "tt:",
                     (element, std::optional<int>, Year)
                     (element, std::optional<int>, Month)
                     (element, std::optional<int>, Day))
  explicit Date(const boost::gregorian::date& date);

  // The Gregorian date; unset when a field is missing or invalid.
  std::optional<boost::gregorian::date> GetDate() const;
};

// tt:Time: a time of day as separate fields, each read as a 32-bit number and held in 64 bits.
struct Time {
  ONVIF_SCHEMA_VALUE(Time, "tt:",
                     (element.Widened(), std::optional<std::int64_t>, Hour)
                     (element.Widened(), std::optional<std::int64_t>, Minute)
                     (element.Widened(), std::optional<std::int64_t>, Second))
  // From the duration since midnight; fractions of a second are dropped.
  explicit Time(const boost::posix_time::time_duration& timeOfDay);

  // The time of day; unset unless all three fields are set. Fields are not range-checked; any
  // negative field makes the whole duration negative.
  std::optional<boost::posix_time::time_duration> GetTimeOfDay() const;
};

// tt:DateTime. Written by hand because it is declared time first but written date first (the
// schema's order).
struct DateTime {
  DateTime() = default;
  DateTime(std::optional<onvif::Time> time, std::optional<onvif::Date> date)
      : Time(std::move(time)), Date(std::move(date)) {}
  // Date from the time point's date, Time from its time of day in whole seconds.
  explicit DateTime(const boost::posix_time::ptime& time);
  ONVIF_SCHEMA_OPERATIONS(DateTime, "tt:")

  // The time point of Date and Time; unset when either is missing or does not convert.
  std::optional<boost::posix_time::ptime> GetPosixTime() const;
  // Local clock minus this UTC time, in milliseconds (positive: this clock is behind); 0 when a
  // field is missing or the time does not convert.
  std::int64_t GetOffset() const;

  std::optional<onvif::Time> Time;
  std::optional<onvif::Date> Date;

  static constexpr auto Fields() {
    return std::make_tuple(schema::Bind(schema::element, "Date", kSchemaPrefix, &DateTime::Date),
                           schema::Bind(schema::element, "Time", kSchemaPrefix, &DateTime::Time));
  }
};

// An xs:dateTime text ("2024-02-29T12:30:45Z", with or without a fraction, or with a "+hh:mm"/
// "-hh:mm" zone) as a UTC time point; unset when it does not read.
std::optional<boost::posix_time::ptime> GetDateTime(const std::string& text);

// xs:duration. The fields hold what they were given; nothing is normalised.
struct Duration {
  Duration() = default;
  Duration(std::int64_t years_, std::int64_t months_, std::int64_t days_, std::int64_t hours_, std::int64_t minutes_,
           std::int64_t seconds_, std::int64_t milliseconds_)
      : years(years_), months(months_), days(days_), hours(hours_), minutes(minutes_), seconds(seconds_),
        milliseconds(milliseconds_) {}
  Duration(std::int64_t years_, std::int64_t months_, std::int64_t days_, std::int64_t hours_, std::int64_t minutes_,
           std::int64_t seconds_)
      : Duration(years_, months_, days_, hours_, minutes_, seconds_, 0) {}
  // Days, hours, minutes and seconds of a number of seconds.
  explicit Duration(std::int64_t totalSeconds);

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

// tt:TimeZone: a POSIX time-zone text.
struct TimeZone {
  ONVIF_SCHEMA_VALUE(TimeZone, "tt:", (element, std::optional<std::string>, TZ))

  // Unset when TZ is unset or is no valid POSIX time-zone specification.
  std::optional<boost::local_time::posix_time_zone> GetPosixTimeZone() const;
};

}  // namespace onvif
