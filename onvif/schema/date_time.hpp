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

#include "onvif/schema/duration.hpp"
#include "onvif/schema/fields.hpp"

namespace onvif {

// tt:Date: a calendar date as separate fields; nothing is range-checked until GetDate.
struct Date {
  ONVIF_SCHEMA_VALUE(Date, "tt:",
                     (element, std::optional<int>, Year)(element, std::optional<int>, Month)(element,
                                                                                             std::optional<int>, Day))
  explicit Date(const boost::gregorian::date& date);

  // The Gregorian date; unset when a field is missing or invalid.
  std::optional<boost::gregorian::date> GetDate() const;
};

// tt:Time: a time of day as separate fields, each read as a 32-bit number and held in 64 bits.
struct Time {
  ONVIF_SCHEMA_VALUE(Time, "tt:",
                     (element.Widened(), std::optional<std::int64_t>,
                      Hour)(element.Widened(), std::optional<std::int64_t>,
                            Minute)(element.Widened(), std::optional<std::int64_t>, Second))
  // From the duration since midnight; fractions of a second are dropped.
  explicit Time(const boost::posix_time::time_duration& time_of_day);

  // The time of day; unset unless all three fields are set. Fields are not range-checked; any
  // negative field makes the whole duration negative.
  std::optional<boost::posix_time::time_duration> GetTimeOfDay() const;
};

// tt:DateTime. Written time first, then date: the official schema's sequence.
struct DateTime {
  ONVIF_SCHEMA_VALUE(DateTime,
                     "tt:", (element, std::optional<onvif::Time>, Time)(element, std::optional<onvif::Date>, Date))
  // Date from the time point's date, Time from its time of day in whole seconds.
  explicit DateTime(const boost::posix_time::ptime& time);

  // The time point of Date and Time; unset when either is missing or does not convert.
  std::optional<boost::posix_time::ptime> GetPosixTime() const;
  // Local clock minus this UTC time, in milliseconds (positive: this clock is behind); 0 when a
  // field is missing or the time does not convert.
  std::int64_t GetOffset() const;
};

// An xs:dateTime text ("2024-02-29T12:30:45Z", with or without a fraction, or with a "+hh:mm"/
// "-hh:mm" zone) as a UTC time point; unset when it does not read.
std::optional<boost::posix_time::ptime> GetDateTime(const std::string& text);

// tt:TimeZone: a POSIX time-zone text.
struct TimeZone {
  ONVIF_SCHEMA_VALUE(TimeZone, "tt:", (element, std::optional<std::string>, TZ))

  // Unset when TZ is unset or is no valid POSIX time-zone specification.
  std::optional<boost::local_time::posix_time_zone> GetPosixTimeZone() const;
};

}  // namespace onvif
