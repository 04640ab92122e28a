#pragma once
// The ONVIF side of a camprobe run: library start, the device, media and event clients on their own
// threads, the clock offset from the camera's GetSystemDateAndTime, one command, and the teardown
// that fits the way out. Runs on the main thread.
#include "camprobe/command_line.hpp"
#include "sock/proxy_params.hpp"

namespace camprobe {

// The exit code of the run (4 to 23, or 0 after a command completed), its lines already printed.
int Run(const CommandLine& command_line, const sock::ProxyParams& proxy);

}  // namespace camprobe
