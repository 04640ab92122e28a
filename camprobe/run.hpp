#pragma once
// The whole of a camprobe run (Main), and its ONVIF side (Run): library start, the device, media and
// event clients on their own threads, the clock offset from the camera's GetSystemDateAndTime, one
// command, and the teardown that fits the way out. Runs on the main thread.
#include <functional>

#include "camprobe/command_line.hpp"
#include "sock/proxy_params.hpp"

namespace camprobe {

// What only tests set, all empty in the program: run by each client thread before its first pass and
// after its last one (to make the threads' allocations fail), and asked at each turn of --PullMessages
// whether it ends there, with 0 after the normal teardown (the program runs until it is stopped).
struct RunHooks {
  std::function<void()> onStart;
  std::function<void()> onStop;
  std::function<bool()> pullStop;
};

// The program: parses the command line, checks the proxy settings and runs the command. Returns the
// exit code, its lines already printed; every way out prints one line, or the command's complete
// output with 0, whatever throws (exit_codes.def names each code). Writes to std::cout and std::cerr.
int Main(int argc, char* argv[], const RunHooks& hooks = {}) noexcept;

// The exit code of the run (4 to 24, or 0 after a command completed), its lines already printed.
// `step` is moved on as the run goes; what the run throws ends it at that step (Guarded).
int Run(const CommandLine& command_line, const sock::ProxyParams& proxy, const RunHooks& hooks, Step& step);

}  // namespace camprobe
