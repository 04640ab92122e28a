#pragma once
// Running a real proxy program as a child of a test: free loopback ports, starting, waiting until the
// program listens, and stopping it (and whatever it started) when the test ends.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A TCP port on 127.0.0.1 that nobody listened on a moment ago.
std::uint16_t FreeLoopbackPort();

// Whether something accepts TCP connections on 127.0.0.1:`port`.
bool IsListening(std::uint16_t port);

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `argv` (argv[0] an absolute path) in a process group of its own, standard output and error
  // going to `log_path`. An empty result means started; otherwise the reason why not.
  std::string Start(const std::vector<std::string>& argv, const std::string& log_path);
  // Waits until the child listens on `port`; an empty result means it does, otherwise what went wrong
  // (the child ended, or it did not listen within `limit`).
  std::string WaitUntilListening(std::uint16_t port, std::chrono::milliseconds limit);
  bool Running();
  // SIGTERM to the child's group, then SIGKILL to the group if it has not ended within `grace`.
  void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// The last `bytes` bytes of a file, for failure messages.
std::string FileTail(const std::string& path, std::size_t bytes = 2000);

}  // namespace testing_support
