#include "camprobe/commands.hpp"

#include <cstring>

#include "camprobe/print.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/media/media_client.hpp"

namespace camprobe {

namespace {

// Waits for a response and prints its error text with the command's code, or hands the response to
// `print` and ends with 0.
template <class Response, class Print>
int Complete(std::future<Response> future, ExitCode failure, Print print) {
  const Response response = future.get();
  if (!response.message.empty()) return Exit(failure, response.message);
  print(response);
  return static_cast<int>(ExitCode::kSuccess);
}

// The list commands: one token per line for each item that has one.
template <class Response, class List>
int PrintTokens(std::future<Response> future, List Response::*list, ExitCode failure) {
  return Complete(std::move(future), failure, [list](const Response& response) {
    for (const auto& line : TokenLines(response.*list)) PrintLine(line);
  });
}

struct CommandRow {
  const char* option;
  int (*run)(const Context&);
};

constexpr CommandRow kCommands[] = {
#define CAMPROBE_COMMAND(Name, Kind, Help) {#Name, &Run##Name},
#include "camprobe/options.def"
};

// The step of each command's request, by option: what ends a command that throws. GetSystemDateAndTime
// sends nothing; it prints what the start-up exchange gave, so it fails as that exchange does.
// PullMessages moves on from here (pull_messages.cpp).
Step CommandStep(const char* option) {
  struct Row {
    const char* option;
    Step step;
  };
  static constexpr Row kSteps[] = {
      {"GetNetworkInterfaces", {ExitCode::kGetNetworkInterfacesFailed, "GetNetworkInterfaces failed"}},
      {"GetProfiles", {ExitCode::kGetProfilesFailed, "GetProfiles failed"}},
      {"GetSystemDateAndTime", {ExitCode::kDateTimeFailed, "GetSystemDateAndTime failed"}},
      {"GetVideoSources", {ExitCode::kGetVideoSourcesFailed, "GetVideoSources failed"}},
      {"GetVideoSourceConfiguration",
       {ExitCode::kGetVideoSourceConfigurationFailed, "GetVideoSourceConfiguration failed"}},
      {"SetNetworkInterfaces", {ExitCode::kSetNetworkInterfacesFailed, "SetNetworkInterfaces failed"}},
      {"PullMessages", {ExitCode::kCreatePullPointSubscriptionFailed, "CreatePullPointSubscription failed"}},
      {"SystemReboot", {ExitCode::kSystemRebootFailed, kExitTexts[static_cast<int>(ExitCode::kSystemRebootFailed)]}},
  };
  for (const auto& row : kSteps) {
    if (std::strcmp(row.option, option) == 0) return row.step;
  }
  return {ExitCode::kInvalidCommand, kExitTexts[static_cast<int>(ExitCode::kInvalidCommand)]};
}

}  // namespace

int RunGetNetworkInterfaces(const Context& context) {
  return PrintTokens(context.device.GetNetworkInterfacesFuture(),
                     &onvif::device::GetNetworkInterfacesResponse::NetworkInterfaces,
                     ExitCode::kGetNetworkInterfacesFailed);
}

int RunGetProfiles(const Context& context) {
  return PrintTokens(context.media.GetProfilesFuture(), &onvif::media::GetProfilesResponse::profiles_,
                     ExitCode::kGetProfilesFailed);
}

int RunGetSystemDateAndTime(const Context& context) {
  // The start-up exchange already holds the answer; no request is sent.
  PrintLine(ClockLine(context.camera_utc));
  return static_cast<int>(ExitCode::kSuccess);
}

int RunGetVideoSources(const Context& context) {
  return PrintTokens(context.media.GetVideoSourcesFuture(), &onvif::media::GetVideoSourcesResponse::videosources_,
                     ExitCode::kGetVideoSourcesFailed);
}

int RunGetVideoSourceConfiguration(const Context& context) {
  const std::string token = context.command_line.Token("GetVideoSourceConfiguration");
  if (token.empty()) return context.command_line.ExitWithDescription(ExitCode::kVideoSourceConfigurationTokenEmpty);
  return Complete(context.media.GetVideoSourceConfigurationFuture(token), ExitCode::kGetVideoSourceConfigurationFailed,
                  [](const onvif::media::GetVideoSourceConfigurationResponse& response) {
                    if (!response.configuration_) return;
                    for (const auto& line : VideoSourceConfigurationLines(*response.configuration_)) {
                      PrintLine(line);
                    }
                  });
}

int RunSetNetworkInterfaces(const Context& context) {
  const std::string token = context.command_line.Token("SetNetworkInterfaces");
  if (token.empty()) return context.command_line.ExitWithDescription(ExitCode::kNetworkInterfaceTokenEmpty);
  const onvif::IPv4NetworkInterfaceSetConfiguration ipv4(std::nullopt, {},
                                                         context.command_line.Flag("ipv4dhcpenabled"));
  const onvif::NetworkInterfaceSetConfiguration configuration(std::nullopt, std::nullopt, std::nullopt, ipv4,
                                                              std::nullopt, {});
  // RebootNeeded is not shown.
  return Complete(context.device.SetNetworkInterfacesFuture(token, configuration),
                  ExitCode::kSetNetworkInterfacesFailed, [](const auto&) {});
}

int RunSystemReboot(const Context& context) {
  const auto response = context.device.SystemRebootFuture().get();
  // The camera's own text is not shown here: only whether it agreed.
  if (!response.message.empty()) return Exit(ExitCode::kSystemRebootFailed);
  PrintLine(response.Message.value_or(""));
  return static_cast<int>(ExitCode::kSuccess);
}

int RunCommand(const Context& context, const char* command) {
  if (command == nullptr) return Exit(ExitCode::kInvalidCommand);
  for (const auto& row : kCommands) {
    if (std::strcmp(row.option, command) != 0) continue;
    context.step = CommandStep(command);
    return row.run(context);
  }
  return Exit(ExitCode::kInvalidCommand);
}

}  // namespace camprobe
