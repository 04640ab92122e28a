#include "camprobe/commands.hpp"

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
  if (token.empty()) {
    context.command_line.PrintDescription();
    return static_cast<int>(ExitCode::kVideoSourceConfigurationTokenEmpty);
  }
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
  if (token.empty()) {
    context.command_line.PrintDescription();
    return static_cast<int>(ExitCode::kNetworkInterfaceTokenEmpty);
  }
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

int RunCommand(const Context& context) {
  for (const auto& command : kCommands) {
    if (context.command_line.Has(command.option)) return command.run(context);
  }
  return Exit(ExitCode::kInvalidCommand);
}

}  // namespace camprobe
