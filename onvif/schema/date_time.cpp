#include "onvif/schema/date_time.hpp"

#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <vector>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_format.h>
#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/regex.hpp>

#include "utility/text.hpp"

namespace onvif {

namespace {

std::int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ONVIF_SCHEMA_DEFINE(Date)
ONVIF_SCHEMA_DEFINE(Time)
ONVIF_SCHEMA_DEFINE(DateTime)
ONVIF_SCHEMA_DEFINE(TimeZone)

Date::Date(const boost::gregorian::date& date)
    : Year(static_cast<int>(date.year())), Month(static_cast<int>(date.month())), Day(static_cast<int>(date.day())) {}

std::optional<boost::gregorian::date> Date::GetDate() const {
  if (!Year || !Month || !Day) return std::nullopt;
  // A field that does not fit the calendar's 16-bit fields is not a valid date. Cutting it to its low
  // bits would turn year 67936 into 2400: a plausible date the camera never sent, which would also
  // disagree with the clock offset that GetOffset computes from the same fields in full.
  for (const int field : {*Year, *Month, *Day}) {
    if (field < 0 || field > 0xFFFF) return std::nullopt;
  }
  try {
    return boost::gregorian::date(static_cast<unsigned short>(*Year), static_cast<unsigned short>(*Month),
                                  static_cast<unsigned short>(*Day));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Time::Time(const boost::posix_time::time_duration& time_of_day) {
  const std::int64_t t = time_of_day.total_microseconds();
  Hour = t / 3600000000LL;
  Minute = t / 60000000LL - *Hour * 60;
  Second = t / 1000000LL - (t / 60000000LL) * 60;
}

std::optional<boost::posix_time::time_duration> Time::GetTimeOfDay() const {
  if (!Hour || !Minute || !Second) return std::nullopt;
  const bool negative = *Hour < 0 || *Minute < 0 || *Second < 0;
  // In 128 bits: a caller may set any 64-bit value (INT64_MIN has no 64-bit magnitude). A duration
  // counts microseconds in 64 bits, which bounds the seconds it can hold.
  const auto magnitude_of = [](std::int64_t value) {
    return value < 0 ? -static_cast<__int128>(value) : static_cast<__int128>(value);
  };
  const __int128 magnitude = magnitude_of(*Hour) * 3600 + magnitude_of(*Minute) * 60 + magnitude_of(*Second);
  if (magnitude > std::numeric_limits<std::int64_t>::max() / 1000000) return std::nullopt;
  const auto seconds = static_cast<std::int64_t>(magnitude);
  try {
    return boost::posix_time::seconds(negative ? -seconds : seconds);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

DateTime::DateTime(const boost::posix_time::ptime& time) {
  if (time.is_special()) return;
  Date = onvif::Date(time.date());
  Time = onvif::Time(boost::posix_time::seconds(time.time_of_day().total_seconds()));
}

std::optional<boost::posix_time::ptime> DateTime::GetPosixTime() const {
  if (!Time || !Date) return std::nullopt;
  const auto date = Date->GetDate();
  const auto time_of_day = Time->GetTimeOfDay();
  if (!date || !time_of_day) return std::nullopt;
  try {
    return boost::posix_time::ptime(*date, *time_of_day);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::int64_t DateTime::GetOffset() const {
  if (!Time || !Date || !Time->Hour || !Time->Minute || !Time->Second || !Date->Year || !Date->Month || !Date->Day) {
    return 0;
  }
  // The camera's fields may hold any 32-bit value: shift them in 64 bits, and treat a calendar
  // structure or a millisecond count that cannot hold the result as a failed conversion.
  const std::int64_t month = static_cast<std::int64_t>(*Date->Month) - 1;
  const std::int64_t year = static_cast<std::int64_t>(*Date->Year) - 1900;
  if (month < INT_MIN || year < INT_MIN) return 0;
  std::tm fields{};
  fields.tm_sec = static_cast<int>(*Time->Second);
  fields.tm_min = static_cast<int>(*Time->Minute);
  fields.tm_hour = static_cast<int>(*Time->Hour);
  fields.tm_mday = *Date->Day;
  fields.tm_mon = static_cast<int>(month);
  fields.tm_year = static_cast<int>(year);
  const std::time_t seconds = timegm(&fields);
  if (seconds == static_cast<std::time_t>(-1)) return 0;
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000 / 2;
  if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return 0;
  return NowMilliseconds() - static_cast<std::int64_t>(seconds) * 1000;
}

std::optional<boost::posix_time::ptime> GetDateTime(const std::string& text) {
  // The stream reports a failed read by throwing (failbit in its mask): Boost's reader then passes on
  // what the facet threw, so that memory it could not get is not taken for text it could not read.
  auto read = [&text](const char* format) -> std::optional<boost::posix_time::ptime> {
    std::istringstream stream(text);
    // The facet is this pointer's until the locale holds it: a locale that cannot be made (no memory)
    // does not free it.
    auto facet = std::make_unique<boost::posix_time::time_input_facet>(format);
    const std::locale locale(std::locale::classic(), facet.get());
    facet.release();
    stream.imbue(locale);
    boost::posix_time::ptime time;
    try {
      stream.exceptions(std::ios_base::failbit | std::ios_base::badbit);
      stream >> time;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return time;
  };
  std::optional<boost::posix_time::ptime> time = read("%Y-%m-%dT%H:%M:%S%fZ");
  if (!time) time = read("%Y-%m-%dT%H:%M:%SZ");
  if (!time) return std::nullopt;
  static const boost::regex zone("([+-])(\\d{2}):(\\d{2})$");
  boost::smatch match;
  if (boost::regex_search(text, match, zone)) {
    const boost::posix_time::time_duration d =
        boost::posix_time::hours(std::stoi(match[2].str())) + boost::posix_time::minutes(std::stoi(match[3].str()));
    *time = match[1].str() == "+" ? *time - d : *time + d;
  }
  return time;
}

Duration::Duration(std::int64_t total_seconds)
    : days(total_seconds / 86400),
      hours((total_seconds % 86400) / 3600),
      minutes((total_seconds % 3600) / 60),
      seconds(total_seconds % 60) {}

std::string Duration::ToString() const {
  if (years == 0 && months == 0 && days == 0 && hours == 0 && minutes == 0 && seconds == 0 && milliseconds == 0) {
    return "PT0S";
  }
  std::string out = "P";
  if (years != 0) absl::StrAppend(&out, years, "Y");
  if (months != 0) absl::StrAppend(&out, months, "M");
  if (days != 0) absl::StrAppend(&out, days, "D");
  if (hours != 0 || minutes != 0 || seconds != 0 || milliseconds != 0) {
    out += "T";
    if (hours != 0) absl::StrAppend(&out, hours, "H");
    if (minutes != 0) absl::StrAppend(&out, minutes, "M");
    const std::string fraction = absl::StrFormat("%03d", std::llabs(milliseconds % 1000));
    if (seconds != 0 && milliseconds != 0) {
      absl::StrAppend(&out, seconds + milliseconds / 1000, ".", fraction, "S");
    } else if (seconds != 0) {
      absl::StrAppend(&out, seconds, "S");
    } else if (milliseconds != 0) {
      absl::StrAppend(&out, milliseconds / 1000, ".", fraction, "S");
    }
  }
  return out;
}

std::int64_t Duration::TotalMilliseconds() const {
  // Summed in 128 bits and saturated, so that absurd field values cannot overflow.
  const __int128 total = (static_cast<__int128>(seconds) + static_cast<__int128>(hours) * 3600 +
                          static_cast<__int128>(days) * 86400 + static_cast<__int128>(years) * 31536000 +
                          static_cast<__int128>(months) * 2678400 + static_cast<__int128>(minutes) * 60) *
                             1000 +
                         milliseconds;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (total > kMax) return kMax;
  if (total < kMin) return kMin;
  return static_cast<std::int64_t>(total);
}

namespace {

std::optional<std::int64_t> ParseInteger(const std::string& digits) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The decimal value ("12" or "12.345") times `scale`, rounded half up; unset when it does not fit 64
// bits. Integer arithmetic throughout: through a double, large whole numbers lost their low digits and
// no longer read back as written. Fraction digits past the 18th are dropped; they cannot move the result
// by more than a rounding step.
std::optional<std::int64_t> ParseScaled(const std::string& digits, std::int64_t scale) {
  const std::size_t dot = digits.find('.');
  const auto whole = ParseInteger(digits.substr(0, dot));
  std::int64_t value = 0;
  if (!whole || __builtin_mul_overflow(*whole, scale, &value)) return std::nullopt;
  if (dot == std::string::npos) return value;
  const std::string fraction = digits.substr(dot + 1, 18);
  const auto numerator = ParseInteger(fraction);
  if (!numerator) return std::nullopt;
  __int128 denominator = 1;
  for (std::size_t i = 0; i < fraction.size(); ++i) denominator *= 10;
  const auto part =
      static_cast<std::int64_t>((static_cast<__int128>(*numerator) * scale * 2 + denominator) / (denominator * 2));
  if (__builtin_add_overflow(value, part, &value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Duration> GetDuration(const std::string& text) {
  static const boost::regex pattern(
      "^P(?!$)(\\d+Y)?(\\d+M)?(\\d+D)?(T(?=\\d+(?:\\.\\d+)?[HMS])(\\d+(?:\\.\\d+)?H)?(\\d+(?:\\.\\d+)?M)?(\\d+(?:\\."
      "\\d+)?"
      "S)?)?$");
  boost::smatch match;
  try {
    if (!boost::regex_match(text, match, pattern)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  Duration d;
  bool in_time = false;
  for (int group = 1; group <= 7; ++group) {
    if (!match[group].matched) continue;
    const std::string piece = match[group].str();
    if (piece.front() == 'T') {
      in_time = true;
      continue;
    }
    const char unit = piece.back();
    const std::string number = piece.substr(0, piece.size() - 1);
    if (unit == 'Y' || unit == 'D' || (unit == 'M' && !in_time)) {
      const auto value = ParseInteger(number);
      if (!value) return std::nullopt;
      (unit == 'Y' ? d.years : unit == 'D' ? d.days : d.months) = *value;
    } else if (unit == 'H') {
      const auto ms = ParseScaled(number, 3600000);
      if (!ms) return std::nullopt;
      d.hours += *ms / 3600000;
      d.minutes += *ms / 60000 - (*ms / 3600000) * 60;
      d.seconds += *ms / 1000 - (*ms / 60000) * 60;
      d.milliseconds += *ms % 1000;
    } else if (unit == 'M') {
      const auto ms = ParseScaled(number, 60000);
      if (!ms) return std::nullopt;
      d.minutes += *ms / 60000;
      d.seconds += *ms / 1000 - (*ms / 60000) * 60;
      d.milliseconds += *ms % 1000;
    } else if (unit == 'S') {
      const auto ms = ParseScaled(number, 1000);
      if (!ms) return std::nullopt;
      d.seconds += *ms / 1000;
      d.milliseconds += *ms % 1000;
    }
  }
  return d;
}

namespace {

// A POSIX offset or rule time, [+-]hh[:mm[:ss]] with hours up to 24: anything else would reach
// Boost's duration reader, which overflows on long digit runs instead of failing.
bool OffsetReadable(const std::string& text) {
  static const boost::regex offset("[+-]?(\\d{1,2})(?::([0-5]\\d)(?::([0-5]\\d))?)?");
  boost::smatch match;
  return boost::regex_match(text, match, offset) && std::stoi(match[1].str()) <= 24;
}

// Boost's POSIX time-zone parser reads the daylight-saving rules without checking them: a rule that
// is only "/...", an "M" rule with fewer than three numbers, a week outside 1-5 or a day count that
// overflows makes it read past its token list or form values its types cannot hold. The start rule
// decides the form of both rules ("Mm.w.d", "Jn" or "n"), and both must have it, as POSIX writes
// them: m 1-2 digits, w 1-5, d 0-6, n at most 3 digits. The text is split as that parser splits it,
// empty pieces dropped (utility::Split): the zone at ',', each rule at '/'.
bool DstRulesReadable(const std::string& text) {
  static const boost::regex month_rule("M\\d{1,2}\\.[1-5]\\.[0-6]");
  static const boost::regex julian_rule("J\\d{1,3}");
  static const boost::regex day_rule("\\d{1,3}");
  const std::vector<std::string> parts = utility::Split(text, ',');
  const boost::regex* form = nullptr;
  for (std::size_t i = 1; i < parts.size() && i < 3; ++i) {
    const std::vector<std::string> rule = utility::Split(parts[i], '/');
    if (rule.empty()) return false;
    if (!form) form = rule[0][0] == 'M' ? &month_rule : rule[0][0] == 'J' ? &julian_rule : &day_rule;
    if (!boost::regex_match(rule[0], *form)) return false;
    if (rule.size() > 1 && !OffsetReadable(rule[1])) return false;
  }
  return true;
}

// The zone parser converts each number with boost::lexical_cast to 16 bits, and that conversion
// overflows a signed int (undefined behaviour) when five or more digits are followed by another byte
// of the same piece ("-3\xC830305"). No field of a valid zone has more than three digits.
bool HasLongNumber(const std::string& text) {
  int run = 0;
  for (const char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > 4) return true;
  }
  return false;
}

// The zone part of a POSIX text ("std offset [dst [offset]]", up to the first ',') in the form that
// Boost reads, or unset when it is not that form. Boost knows only alphabetic names, so a quoted
// name ("<UTC00:00>", "<+08>") keeps its letters; a daylight name without letters becomes "DST",
// because Boost finds the daylight part by its first letter.
std::optional<std::string> ZoneForBoost(const std::string& zone) {
  static const boost::regex pattern("(<[^<>,]+>|[A-Za-z]*)([-+0-9:]*)(?:(<[^<>,]+>|[A-Za-z]+)([-+0-9:]*))?");
  boost::smatch match;
  if (!boost::regex_match(zone, match, pattern)) return std::nullopt;
  for (const int offset : {2, 4}) {
    if (match[offset].length() > 0 && !OffsetReadable(match[offset].str())) return std::nullopt;
  }
  auto name = [](const std::string& text, const char* fallback) {
    if (text.empty() || text.front() != '<') return text;
    std::string letters;
    for (const char c : text) {
      if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    }
    return letters.empty() ? std::string(fallback) : letters;
  };
  std::string out = name(match[1].str(), "") + match[2].str();
  if (match[3].matched) out += name(match[3].str(), "DST") + match[4].str();
  return out;
}

}  // namespace

std::optional<boost::local_time::posix_time_zone> TimeZone::GetPosixTimeZone() const {
  if (!TZ) return std::nullopt;
  if (HasLongNumber(*TZ) || !DstRulesReadable(*TZ)) return std::nullopt;
  const std::size_t comma = TZ->find(',');
  const auto zone = ZoneForBoost(TZ->substr(0, comma));
  if (!zone) return std::nullopt;
  try {
    return boost::local_time::posix_time_zone(*zone + (comma == std::string::npos ? "" : TZ->substr(comma)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace onvif
