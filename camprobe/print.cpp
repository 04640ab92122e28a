#include "camprobe/print.hpp"

namespace camprobe {

std::string ClockLine(const boost::posix_time::ptime& time) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto date = time.date();
  const auto clock = time.time_of_day();
  return absl::StrCat(static_cast<int>(date.year()), "/", kMonths[date.month() - 1], "/", static_cast<int>(date.day()),
                      " ", clock.hours(), ":", clock.minutes(), ":", clock.seconds());
}

}  // namespace camprobe
