#pragma once
// camprobe's commands: the context they run in and one function per command row of options.def.
// Every command runs on the main thread, issues its requests through the future-style operations of
// the service clients (which complete on the clients' own threads) and returns the exit code after
// printing its lines. A command moves the context's step on as it goes; what it throws ends the run at
// that step (Guarded).
#include <functional>
#include <string_view>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "camprobe/command_line.hpp"

namespace onvif::device {
class DeviceClient;
}
namespace onvif::media {
class MediaClient;
}
namespace onvif::event {
class EventClient;
}

namespace camprobe {

// The lines printed when the subscription reply cannot give the renewal deadline (code 18).
inline constexpr std::string_view kSubscriptionTimesMissing = "CreatePullPointSubscription times not initialised";
inline constexpr std::string_view kSubscriptionTimesNotDateTimes =
    "CreatePullPointSubscription times not valid DateTimes";

struct Context {
  const CommandLine& command_line;
  onvif::device::DeviceClient& device;
  onvif::media::MediaClient& media;
  onvif::event::EventClient& event;
  // The camera's UTC clock as the start-up exchange reported it.
  boost::posix_time::ptime camera_utc;
  Step& step;
  // Ends --PullMessages when it returns true (RunHooks::pullStop); may be empty.
  const std::function<bool()>& pullStop;
};

#define CAMPROBE_COMMAND(Name, Kind, Help) int Run##Name(const Context& context);
#include "camprobe/options.def"

// Runs `command` (CommandLine::Command), with the step of its request; "Invalid command" and 23 when
// it is null.
int RunCommand(const Context& context, const char* command);

}  // namespace camprobe
