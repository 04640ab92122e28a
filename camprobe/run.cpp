#include "camprobe/run.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "camprobe/commands.hpp"
#include "lockscope/lockscope.hpp"
#include "onvif/client.hpp"
#include "onvif/client_thread.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/media/media_client.hpp"

namespace camprobe {

namespace {

constexpr Step kReadCommandLine{ExitCode::kCommandLine, "Failed to read the command line"};
constexpr Step kDateTime{ExitCode::kDateTimeFailed, "GetSystemDateAndTime failed"};

// The step of a code whose fixed line names it.
constexpr Step FixedStep(ExitCode code) { return {code, kExitTexts[static_cast<int>(code)]}; }

// One service client with its named mutex and the thread that drives it (the thread object creates
// the client around the mutex).
template <class ServiceClient>
struct Service {
  Service(const char* mutex_name, const RunHooks& hooks)
      : thread(std::make_shared<lockscope::Mutex>(mutex_name)), client(thread.client_) {
    thread.SetThreadHooks(hooks.onStart, hooks.onStop);
  }

  onvif::ClientThread<ServiceClient> thread;
  const std::shared_ptr<ServiceClient> client;
};

// The three services, created and started device, media, event. Destroying the object stops and
// tears down those made in the reverse order (event, media, device), which is the teardown of every
// failed run.
struct Services {
  // Makes and starts the client threads device, media, event; the first that fails gives its line and
  // code. Each is the step of its service while it is made and started.
  int Start(const sock::ProxyParams& proxy, const Settings& settings, const RunHooks& hooks, Step& step) {
    step = FixedStep(ExitCode::kDeviceThreadFailed);
    const std::string base = "http://" + settings.address;
    device.emplace("main::device", hooks);
    if (const int code = Init(device->thread, proxy, base + "/onvif/device_service", settings, step)) return code;
    step = FixedStep(ExitCode::kMediaThreadFailed);
    media.emplace("main::media", hooks);
    if (const int code = Init(media->thread, proxy, base + "/onvif/media", settings, step)) return code;
    step = FixedStep(ExitCode::kEventThreadFailed);
    event.emplace("main::event", hooks);
    if (const int code = Init(event->thread, proxy, base + "/onvif/services", settings, step)) return code;
    return static_cast<int>(ExitCode::kSuccess);
  }

  // Starts one client thread; 0, or the code of `step` with its line. libcurl makes no multi handle only
  // for want of memory, so that result ends the step with its reason, as a throw of std::bad_alloc would.
  template <class Thread>
  static int Init(Thread& thread, const sock::ProxyParams& proxy, const std::string& url, const Settings& settings,
                  const Step& step) {
    const int result = thread.Init(std::int64_t{0}, proxy, url, settings.username, settings.password, 0, false, false);
    if (result == 0) return 0;
    return result == onvif::kInitNoMultiHandle ? Fail(step, "std::bad_alloc") : Exit(step.code);
  }

  // The normal end: media, device, event, each thread stopped and its client torn down.
  void Stop() {
    media->thread.Destroy();
    device->thread.Destroy();
    event->thread.Destroy();
  }

  std::optional<Service<onvif::device::DeviceClient>> device;
  std::optional<Service<onvif::media::MediaClient>> media;
  std::optional<Service<onvif::event::EventClient>> event;
};

}  // namespace

int Main(int argc, char* argv[], const RunHooks& hooks) noexcept {
  Step step = kReadCommandLine;
  return Guarded(step, [&] {
    CommandLine command_line;
    if (const auto code = command_line.Parse(argc, argv)) return *code;
    const auto proxy = command_line.Proxy();
    if (const int* code = std::get_if<int>(&proxy)) return *code;
    return Run(command_line, std::get<sock::ProxyParams>(proxy), hooks, step);
  });
}

int Run(const CommandLine& command_line, const sock::ProxyParams& proxy, const RunHooks& hooks, Step& step) {
  // Chosen with the command line's step: finding it is reading the command line.
  const char* const command = command_line.Command();
  step = FixedStep(ExitCode::kInitFailed);
  if (onvif::Init() != 0) return Exit(ExitCode::kInitFailed);
  // Every way out but the normal end leaves libcurl's global state as it is: the process ends right after.
  Services services;
  if (const int code = services.Start(proxy, command_line.settings(), hooks, step); code != 0) return code;

  // Sent without WS-Security, so it does not depend on the offset it is used to find.
  step = kDateTime;
  const auto startup = services.device->client->GetSystemDateAndTimeFuture().get();
  if (!startup.message.empty() || !startup.SystemDateAndTime) {
    return Exit(ExitCode::kDateTimeFailed, startup.message);
  }
  const auto camera_utc = startup.SystemDateAndTime->GetUtcTime();
  if (!camera_utc) return Exit(ExitCode::kUtcDateTimeMissing);
  // No request is queued or in flight now, so no client thread reads the offset while it changes.
  const std::int64_t offset = startup.SystemDateAndTime->GetUtcOffset();
  services.device->client->SetTimeOffset(offset);
  services.media->client->SetTimeOffset(offset);
  services.event->client->SetTimeOffset(offset);

  const Context context{
      command_line,  *services.device->client, *services.media->client, *services.event->client, *camera_utc, step,
      hooks.pullStop};
  if (const int code = RunCommand(context, command); code != 0) return code;
  try {
    services.Stop();
  } catch (...) {  // the command's output is complete; what the teardown left goes with the process
  }
  onvif::Destroy();
  return static_cast<int>(ExitCode::kSuccess);
}

}  // namespace camprobe
