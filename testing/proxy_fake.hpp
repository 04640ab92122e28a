#pragma once
// Loopback peers for the socket-layer tests: a scripted fake proxy for the replies a real proxy never
// sends, and an echo server to be the destination of tunnels.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// One step of a scripted connection.
struct PeerStep {
  enum Kind { kReadUntil, kReadBytes, kWrite, kClose };
  Kind kind;
  std::string data;       // delimiter (kReadUntil) or bytes to send (kWrite)
  std::size_t count = 0;  // kReadBytes
};
PeerStep ReadUntil(std::string delimiter);
PeerStep ReadBytes(std::size_t count);
PeerStep Write(std::string bytes);
PeerStep CloseNow();  // closes at once, without waiting for the client to finish
std::string Bytes(std::initializer_list<int> values);

// Listens on 127.0.0.1 (or ::1) and runs one script per accepted connection, in order. What each
// connection received is recorded. When a script ends the peer stops sending and reads until the client
// closes (so that no unread byte turns the close into a reset); every wait is bounded, and the
// destructor stops everything.
class ScriptedPeer {
 public:
  using Script = std::vector<PeerStep>;
  explicit ScriptedPeer(std::vector<Script> scripts, bool ipv6 = false);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  // Bytes received on connection `index` so far (the steps' reads only).
  std::string Received(std::size_t index) const;
  // Connections accepted so far.
  std::size_t Accepted() const { return accepted_; }

 private:
  void Run();
  void Serve(int fd, const Script& script, std::size_t index);
  bool WaitReadable(int fd, int milliseconds);

  std::vector<Script> scripts_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> accepted_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// Echoes every byte back, on any number of connections; after `greeting` (sent first on every
// connection) if one is given. Listens on 127.0.0.1 and, when `also_ipv6`, on ::1 with the same port.
class EchoServer {
 public:
  explicit EchoServer(bool also_ipv6 = false, std::string greeting = {});
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  std::uint16_t Port() const { return port_; }
  bool HasIpv6() const { return listeners_.size() > 1; }

 private:
  void Run();
  std::vector<int> listeners_;
  std::uint16_t port_ = 0;
  std::string greeting_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
