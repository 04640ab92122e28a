#pragma once
// A loopback listener that lets programs connect and never answers them, so that a test can look at a
// program while it waits on its peer: what the process list shows of its command line, for instance.
// Threads: made, used and destroyed on the test's thread; it needs no thread of its own, since the kernel
// completes a connection to a listening socket before anyone accepts it.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class SilentPeer {
 public:
  SilentPeer();  // listens on 127.0.0.1, on a port of the system's choice
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  std::uint16_t Port() const { return port_; }

  // Runs the program `start` (start[0] its path) with the further arguments `more` until it has connected
  // to this peer, and ends it then. Returns what other local users read of `more` at that moment
  // (/proc/PID/cmdline, which ps shows); all the arguments when those of `start` read differently, and
  // "[not connected]" and the program's output when it ended without connecting.
  std::vector<std::string> ArgumentsWhenConnected(const std::vector<std::string>& start,
                                                  const std::vector<std::string>& more);

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

// Both programs take "--password" and "--proxypassword": runs a program with each of them, in each
// spelling the option parser takes, and expects the process list to show every argument but their values.
// `direct` and `proxied` start the program so that it connects to `peer`, the second as its HTTP proxy
// and without "--username".
void ExpectPasswordsHidden(SilentPeer& peer, const std::vector<std::string>& direct,
                           const std::vector<std::string>& proxied);

}  // namespace testing_support
