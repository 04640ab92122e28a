// Fuzz target: the date, time, time-zone and duration texts of ONVIF replies (xs:dateTime, xs:duration,
// POSIX TZ), and a Date/Time pair from the input's numbers. Input: the text itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "onvif/schema/date_time.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto time = onvif::GetDateTime(text)) onvif::DateTime(*time).GetPosixTime();
  if (const auto duration = onvif::GetDuration(text)) {
    // A written duration reads back as the same length of time (the fields themselves may differ: they
    // are kept as given, and writing carries milliseconds over into seconds).
    const auto again = onvif::GetDuration(duration->ToString());
    if (!again || again->TotalMilliseconds() != duration->TotalMilliseconds()) std::abort();
    duration->TotalMilliseconds();
  }
  onvif::TimeZone(text).GetPosixTimeZone();

  // Six 32-bit fields of any value.
  if (size >= 24) {
    std::int32_t v[6];
    std::memcpy(v, data, sizeof(v));
    const onvif::DateTime date_time(onvif::Time(v[0], v[1], v[2]), onvif::Date(v[3], v[4], v[5]));
    date_time.GetPosixTime();
    date_time.GetOffset();
    date_time.Date->GetDate();
    date_time.Time->GetTimeOfDay();
  }
  return 0;
}
