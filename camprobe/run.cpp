#include "camprobe/run.hpp"

#include <memory>
#include <string>

#include "camprobe/commands.hpp"
#include "lockscope/lockscope.hpp"
#include "onvif/client.hpp"
#include "onvif/client_thread.hpp"
#include "onvif/device/device_client.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/media/media_client.hpp"

namespace camprobe {

namespace {

// One service client with its named mutex and the thread that drives it (the thread object creates
// the client around the mutex).
template <class ServiceClient>
struct Service {
  explicit Service(const char* mutex_name)
      : thread(std::make_shared<lockscope::Mutex>(mutex_name)), client(thread.client_) {}

  onvif::ClientThread<ServiceClient> thread;
  const std::shared_ptr<ServiceClient> client;
};

// The three services, created device, media, event. Destroying the object stops and tears them down in
// the reverse order (event, media, device), which is the teardown of every failed run.
struct Services {
  Services() : device("main::device"), media("main::media"), event("main::event") {}

  // Starts the client threads device, media, event; the first that fails gives its line and code.
  int Start(const sock::ProxyParams& proxy, const Settings& settings) {
    const std::string base = "http://" + settings.address;
    if (Init(device.thread, proxy, base + "/onvif/device_service", settings) != 0) {
      return Exit(ExitCode::kDeviceThreadFailed);
    }
    if (Init(media.thread, proxy, base + "/onvif/media", settings) != 0) return Exit(ExitCode::kMediaThreadFailed);
    if (Init(event.thread, proxy, base + "/onvif/services", settings) != 0) return Exit(ExitCode::kEventThreadFailed);
    return static_cast<int>(ExitCode::kSuccess);
  }

  template <class Thread>
  static int Init(Thread& thread, const sock::ProxyParams& proxy, const std::string& url, const Settings& settings) {
    return thread.Init(std::int64_t{0}, proxy, url, settings.username, settings.password, 0, false, false);
  }

  // The normal end: media, device, event, each thread stopped and its client torn down.
  void Stop() {
    media.thread.Destroy();
    device.thread.Destroy();
    event.thread.Destroy();
  }

  Service<onvif::device::DeviceClient> device;
  Service<onvif::media::MediaClient> media;
  Service<onvif::event::EventClient> event;
};

}  // namespace

int Run(const CommandLine& command_line, const sock::ProxyParams& proxy) {
  if (onvif::Init() != 0) return Exit(ExitCode::kInitFailed);
  // Every way out but the normal end leaves libcurl's global state as it is: the process ends right after.
  Services services;
  if (const int code = services.Start(proxy, command_line.settings()); code != 0) return code;

  // Sent without WS-Security, so it does not depend on the offset it is used to find.
  const auto startup = services.device.client->GetSystemDateAndTimeFuture().get();
  if (!startup.message.empty() || !startup.SystemDateAndTime) {
    return Exit(ExitCode::kDateTimeFailed, startup.message);
  }
  const auto camera_utc = startup.SystemDateAndTime->GetUtcTime();
  if (!camera_utc) return Exit(ExitCode::kUtcDateTimeMissing);
  // No request is queued or in flight now, so no client thread reads the offset while it changes.
  const std::int64_t offset = startup.SystemDateAndTime->GetUtcOffset();
  services.device.client->SetTimeOffset(offset);
  services.media.client->SetTimeOffset(offset);
  services.event.client->SetTimeOffset(offset);

  const Context context{command_line, *services.device.client, *services.media.client, *services.event.client,
                        *camera_utc};
  if (const int code = RunCommand(context); code != 0) return code;
  services.Stop();
  onvif::Destroy();
  return static_cast<int>(ExitCode::kSuccess);
}

}  // namespace camprobe
