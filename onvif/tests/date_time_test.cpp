// Date, time, duration and time-zone values.
#include <chrono>
#include <climits>
#include <limits>

#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time.hpp>

#include "onvif/schema/date_time.hpp"

namespace onvif {
namespace {

using boost::posix_time::hours;
using boost::posix_time::milliseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_from_string;

TEST(GetDateTime, ReadsXsDateTimeTextsAsUtc) {
  const ptime base = time_from_string("2024-02-29 12:30:45");
  EXPECT_EQ(GetDateTime("2024-02-29T12:30:45Z"), base);
  EXPECT_EQ(GetDateTime("2024-02-29T12:30:45.250Z"), base + milliseconds(250));
  EXPECT_EQ(GetDateTime("2024-02-29T13:30:45+01:00"), base);
  EXPECT_EQ(GetDateTime("2024-02-29T07:30:45-05:00"), base);
  for (const char* bad : {"", "yesterday", "2024-02-30T12:00:00Z", "12:00:00"}) {
    EXPECT_EQ(GetDateTime(bad), std::nullopt) << bad;
  }
}

TEST(Duration, ParsesXsDurationTexts) {
  struct Case {
    const char* text;
    std::optional<Duration> expected;
  };
  const std::vector<Case> cases = {
      {"PT5S", Duration(0, 0, 0, 0, 0, 5)},
      {"PT10S", Duration(0, 0, 0, 0, 0, 10)},
      {"P1Y2M3DT4H5M6S", Duration(1, 2, 3, 4, 5, 6)},
      {"PT1.5H", Duration(0, 0, 0, 1, 30, 0)},
      {"PT0.25S", Duration(0, 0, 0, 0, 0, 0, 250)},
      {"PT90M", Duration(0, 0, 0, 0, 90, 0)},
      {"PT1.5M", Duration(0, 0, 0, 0, 1, 30)},
      {"P2M", Duration(0, 2, 0, 0, 0, 0)},
      {"P", std::nullopt},
      {"PT", std::nullopt},
      {"P1H", std::nullopt},
      {"5S", std::nullopt},
      {"P1.5Y", std::nullopt},
      {"P99999999999999999999Y", std::nullopt},
      {"PT1e5S", std::nullopt},
      // Large numbers keep every digit (they once went through a double), fractions round half up.
      {"PT677777777777.5H", Duration(0, 0, 0, 677777777777, 30, 0)},
      {"PT9007199254740993S", Duration(0, 0, 0, 0, 0, 9007199254740993)},
      {"PT0.0005S", Duration(0, 0, 0, 0, 0, 0, 1)},
      {"PT0.00049999999999999999999S", Duration(0, 0, 0, 0, 0, 0, 0)},
      {"PT9223372036854775.807S", Duration(0, 0, 0, 0, 0, 9223372036854775, 807)},
      {"PT9223372036854775.808S", std::nullopt},
      {"PT2562047788015216H", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDuration(c.text), c.expected) << c.text;
}

TEST(Duration, WritesAndTotals) {
  EXPECT_EQ(GetDuration("PT1.5S")->ToString(), "PT1.500S");
  EXPECT_EQ(Duration().ToString(), "PT0S");
  EXPECT_EQ(Duration(0, 0, 3, 0, 0, 0).ToString(), "P3D");
  EXPECT_EQ(Duration(0, 0, 0, 0, 0, 0, 250).ToString(), "PT0.250S");
  EXPECT_EQ(Duration(1, 2, 3, 4, 5, 6).ToString(), "P1Y2M3DT4H5M6S");
  EXPECT_EQ(Duration(0, 0, 0, 2, 0, 0).ToString(), "PT2H");
  EXPECT_EQ(GetDuration("P1M")->TotalMilliseconds(), 2678400LL * 1000);
  EXPECT_EQ(GetDuration("PT5S")->TotalMilliseconds(), 5000);
  EXPECT_EQ(Duration(0, 0, 0, 1, 1, 1, 1).TotalMilliseconds(), 3661001);
  EXPECT_EQ(Duration(90061), Duration(0, 0, 1, 1, 1, 1));
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(Duration(huge, 0, 0, 0, 0, 0).TotalMilliseconds(), huge);
  EXPECT_EQ(Duration(0, 0, 0, 0, 0, -huge).TotalMilliseconds(), std::numeric_limits<std::int64_t>::min());
}

TEST(DateAndTime, Conversions) {
  EXPECT_EQ(Date(2000, 2, 29).GetDate(), boost::gregorian::date(2000, 2, 29));
  for (const Date& bad : {Date(1900, 2, 29), Date(2024, 4, 31), Date(2024, 13, 1), Date(2024, 1, 0), Date(1399, 1, 1),
                          Date(2024, 1, std::nullopt)}) {
    EXPECT_EQ(bad.GetDate(), std::nullopt);
  }
  // Out of the calendar's range instead of wrapped to a valid date.
  EXPECT_EQ(Date(67936, 1, 1).GetDate(), std::nullopt);
  EXPECT_EQ(Date(2024, 65537, 1).GetDate(), std::nullopt);
  EXPECT_EQ(Time(25, 0, 0).GetTimeOfDay(), hours(25));
  EXPECT_EQ(Time(0, 75, 0).GetTimeOfDay(), hours(1) + minutes(15));
  EXPECT_EQ(Time(-1, 30, 0).GetTimeOfDay(), -(hours(1) + minutes(30)));
  EXPECT_EQ(Time(1, 2, std::nullopt).GetTimeOfDay(), std::nullopt);
  // Caller-built members beyond what a duration holds: no result, and no overflow on the way.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(Time(kMin, 0, 0).GetTimeOfDay(), std::nullopt);
  EXPECT_EQ(Time(0, 0, kMin).GetTimeOfDay(), std::nullopt);
  EXPECT_EQ(Time(kMax / 3600, 0, 0).GetTimeOfDay(), std::nullopt);
  EXPECT_EQ(Time(kMax, kMax, kMax).GetTimeOfDay(), std::nullopt);
  EXPECT_EQ(Time(0, 0, -2562047788).GetTimeOfDay(), -seconds(2562047788));
  EXPECT_EQ(Time(hours(13) + minutes(5) + seconds(9) + milliseconds(750)), Time(13, 5, 9));
  EXPECT_EQ(Time(1, 2, std::nullopt).ToXml("tt:Time"),
            "<tt:Time><tt:Hour>1</tt:Hour><tt:Minute>2</tt:Minute></tt:Time>");

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<T><Hour></Hour><Minute>99999999999</Minute><x:Second>abc</x:Second></T>"));
  EXPECT_EQ(Time(document.document_element()), Time(0, 2147483647, 0));
}

TEST(DateTime, ParsesWritesAndConverts) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<tt:UTCDateTime xmlns:tt='urn:tt'><tt:Time><tt:Hour>12</tt:Hour><tt:Minute>30</tt:Minute><tt:Second>45"
      "</tt:Second></tt:Time><tt:Date><tt:Year>2024</tt:Year><tt:Month>2</tt:Month><tt:Day>29</tt:Day></tt:Date>"
      "</tt:UTCDateTime>"));
  const DateTime value(document.document_element());
  EXPECT_EQ(value, DateTime(Time(12, 30, 45), Date(2024, 2, 29)));
  EXPECT_EQ(value.GetPosixTime(), time_from_string("2024-02-29 12:30:45"));
  EXPECT_EQ(value.ToXml("tt:UTCDateTime"),
            "<tt:UTCDateTime><tt:Time><tt:Hour>12</tt:Hour><tt:Minute>30</tt:Minute><tt:Second>45</tt:Second></tt:Time>"
            "<tt:Date><tt:Year>2024</tt:Year><tt:Month>2</tt:Month><tt:Day>29</tt:Day></tt:Date>"
            "</tt:UTCDateTime>");
  EXPECT_EQ(DateTime(std::nullopt, Date(2024, 1, 1)).ToXml("tds:D"),
            "<tds:D><tt:Date><tt:Year>2024</tt:Year><tt:Month>1</tt:Month><tt:Day>1</tt:Day></tt:Date></tds:D>");
  EXPECT_EQ(DateTime(ptime(boost::gregorian::date(2023, 7, 1), hours(5) + milliseconds(1500))),
            DateTime(Time(5, 0, 1), Date(2023, 7, 1)));

  // The camera's clock 90 s behind ours gives an offset of +90000 ms, plus the part of a second that
  // the whole-second fields drop and whatever time passes between the clock readings.
  const auto now_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = now_ms();
  const ptime camera_now = boost::posix_time::from_time_t(before / 1000 - 90);
  const std::int64_t offset = DateTime(camera_now).GetOffset();
  const std::int64_t after = now_ms();
  EXPECT_GE(offset, before - (before / 1000 - 90) * 1000);
  EXPECT_LE(offset, after - (before / 1000 - 90) * 1000);
  EXPECT_EQ(DateTime(Time(1, 2, std::nullopt), Date(2024, 1, 1)).GetOffset(), 0);
  EXPECT_EQ(DateTime(std::nullopt, Date(2024, 1, 1)).GetOffset(), 0);
  // Whatever 32-bit values a camera sends, the result is a value (0 when the time cannot be held).
  for (const Date& extreme : {Date(INT_MIN, 1, 1), Date(INT_MAX, 1, 1), Date(2024, INT_MIN, 1)}) {
    EXPECT_EQ(DateTime(Time(0, 0, 0), extreme).GetOffset(), 0);
  }
  // Out-of-range fields that still give a representable time are normalised like timegm does.
  EXPECT_GT(DateTime(Time(0, 0, 0), Date(2024, 1, INT_MIN)).GetOffset(), 0);
}

TEST(TimeZone, PosixTextsConvertWhenValid) {
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<tt:TimeZone xmlns:tt='urn:tt'><tt:TZ>CET-1CEST,M3.5.0,M10.5.0/3</tt:TZ>"
                           "</tt:TimeZone>"));
  const TimeZone zone(document.document_element());
  EXPECT_EQ(zone.TZ, "CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(zone.GetPosixTimeZone());
  EXPECT_EQ(zone.GetPosixTimeZone()->std_zone_abbrev(), "CET");
  EXPECT_EQ(zone.ToXml("tt:TimeZone"), "<tt:TimeZone><tt:TZ>CET-1CEST,M3.5.0,M10.5.0/3</tt:TZ></tt:TimeZone>");
  EXPECT_EQ(TimeZone().GetPosixTimeZone(), std::nullopt);
  EXPECT_FALSE(TimeZone(std::string("not a zone,,,M99")).GetPosixTimeZone().has_value());
  // Daylight-saving rules that are cut short or out of their ranges are refused, not read past their
  // end or into values the zone's types cannot hold.
  for (const char* bad : {"EST5EDT,M3.2.0,M", "EST5EDT,M3.2,M11.1.0", "EST5EDT,/2,M11.1.0", "EST5EDT,M3.2.0,M11.1",
                          "EST5EDT,M3.2.0/2,3/2", "EST5EDT,M3.51.0,M11.1.0", "EST5EDT,M3.-1.0,M11.1.0",
                          "EST5EDT,J9999,J10", "EST5EDT,2147483647,10",
                          // Numbers too long for the zone's 16-bit fields (the fuzzer's find overflows
                          // inside the parser's number conversion).
                          "EST123456EDT", "EST5EDT,M3.2.0/123456,M11.1.0",
                          // One text in two literals: a hex escape would swallow the digits after it.
                          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                          "2024-200:-3\xC8"
                          "30305:.4;23-0\xC8:30"}) {
    EXPECT_FALSE(TimeZone(std::string(bad)).GetPosixTimeZone().has_value()) << bad;
  }
  for (const char* good : {"EST5EDT,J60/2,J300", "EST5EDT,59,299/3"}) {
    EXPECT_TRUE(TimeZone(std::string(good)).GetPosixTimeZone().has_value()) << good;
  }
  ASSERT_TRUE(TimeZone(std::string("EST5EDT,M3.2.0/2,M11.1.0")).GetPosixTimeZone());
  EXPECT_EQ(TimeZone(std::string("EST5EDT,M3.2.0/2,M11.1.0")).GetPosixTimeZone()->dst_zone_abbrev(), "EDT");
  EXPECT_EQ(TimeZone(), TimeZone());
  EXPECT_NE(TimeZone(std::string("UTC0")), TimeZone());
}

TEST(TimeZone, QuotedNamesParseAndOffsetsAreCheckedFirst) {
  // Quoted names are valid POSIX; the zone keeps their letters.
  const auto utc = TimeZone(std::string("<UTC00:00>0")).GetPosixTimeZone();
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->std_zone_abbrev(), "UTC");
  EXPECT_EQ(utc->base_utc_offset(), boost::posix_time::hours(0));
  const auto plus8 = TimeZone(std::string("<+08>-8")).GetPosixTimeZone();
  ASSERT_TRUE(plus8);
  EXPECT_EQ(plus8->base_utc_offset(), boost::posix_time::hours(-8));
  const auto dst = TimeZone(std::string("<+01>-1<+02>,M3.5.0,M10.5.0/3")).GetPosixTimeZone();
  ASSERT_TRUE(dst);
  EXPECT_TRUE(dst->has_dst());
  // Offsets that are not [+-]hh[:mm[:ss]] make the zone unset (the first used to overflow inside
  // the date library).
  for (const char* bad : {"A0:/00000", "EST99", "EST5:7", "EST5:60", "EST5EDT4:00:99", "EST+-5", "<>0", "<UTC0",
                          "EST5EDT,M3.2.0/99999999999,M11.1.0", "EST5EDT,M3.2.0/2:3,M11.1.0"}) {
    EXPECT_FALSE(TimeZone(std::string(bad)).GetPosixTimeZone().has_value()) << bad;
  }
  for (const char* good : {"UTC", "EST5", "EST+5:30", "EST-05:30:15", "EST5EDT4,M3.2.0/02:00:00,M11.1.0/2"}) {
    EXPECT_TRUE(TimeZone(std::string(good)).GetPosixTimeZone().has_value()) << good;
  }
}

}  // namespace
}  // namespace onvif
