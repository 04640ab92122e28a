#include "testing/proxy_fake.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace testing_support {
namespace {

// Bounds each wait in Serve and in its drain. Run's accept loop repeats this wait until stop_ is
// set.
constexpr int kStepLimitMs = 5000;  // no scripted wait lasts longer
// The poll slice. A wait notices stop_ within about this long.
constexpr int kSliceMs = 20;

int Listen(bool ipv6, std::uint16_t port, std::uint16_t* bound) {
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    a->sin6_addr = in6addr_loopback;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    length = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(*a);
  }
  // When `port` is 0 the kernel picks the port, and getsockname reads it back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    ::close(fd);
    return -1;
  }
  if (bound != nullptr) {
    *bound = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE. A short
    // send is retried, and zero or an error gives false.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PeerStep ReadUntil(std::string delimiter) { return {PeerStep::kReadUntil, std::move(delimiter), 0}; }
PeerStep ReadBytes(std::size_t count) { return {PeerStep::kReadBytes, {}, count}; }
PeerStep Write(std::string bytes) { return {PeerStep::kWrite, std::move(bytes), 0}; }
PeerStep CloseNow() { return {PeerStep::kClose, {}, 0}; }

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts, bool ipv6)
    : scripts_(std::move(scripts)), received_(scripts_.size()) {
  // If listening fails, listener_ stays -1 and Run returns at once.
  listener_ = Listen(ipv6, 0, &port_);
  // The thread starts last, after listener_ and port_ are set, because Run reads them without the
  // mutex.
  thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  // Run and Serve check stop_ at least once per poll slice while they wait.
  stop_ = true;
  thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string ScriptedPeer::Received(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index < received_.size() ? received_[index] : std::string();
}

bool ScriptedPeer::WaitReadable(int fd, int milliseconds) {
  // waited counts slices, not clock time: ten slices of 20 ms make 200 ms. Any positive value
  // polls at least once.
  for (int waited = 0; waited < milliseconds && !stop_; waited += kSliceMs) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, kSliceMs) > 0) return true;
  }
  return false;
}

void ScriptedPeer::Run() {
  if (listener_ < 0) return;
  for (std::size_t index = 0; index < scripts_.size() && !stop_; ++index) {
    // Wait for the client as long as the test runs.
    while (!stop_ && !WaitReadable(listener_, kStepLimitMs)) {
    }
    if (stop_) return;
    // Each script gets one accept, in order. Connections made after the last script stay
    // unaccepted in the backlog until the destructor closes the listener.
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    // The count goes up before Serve runs, so Accepted() rises as soon as the connection is taken.
    ++accepted_;
    Serve(fd, scripts_[index], index);
  }
}

void ScriptedPeer::Serve(int fd, const Script& script, std::size_t index) {
  std::string pending;  // read but not yet claimed by a step
  const auto read_more = [&]() {
    // A read gives up after 5 s without data, at end of file or on error. alive then turns false
    // and the remaining steps are skipped.
    if (!WaitReadable(fd, kStepLimitMs)) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  const auto record = [&](const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_[index] += bytes;
  };
  bool alive = true;
  for (const PeerStep& step : script) {
    if (!alive || stop_) break;
    switch (step.kind) {
      case PeerStep::kReadUntil: {
        std::size_t found;
        // For example, with the delimiter "\r\n\r\n" and pending "GET / HTTP/1.1\r\n\r\nX", the
        // step records 18 bytes and keeps "X" for the next step.
        while ((found = pending.find(step.data)) == std::string::npos && (alive = read_more())) {
        }
        if (!alive) break;
        record(pending.substr(0, found + step.data.size()));
        pending.erase(0, found + step.data.size());
        break;
      }
      case PeerStep::kReadBytes:
        // Bytes beyond count stay in pending for later steps.
        while (pending.size() < step.count && (alive = read_more())) {
        }
        if (!alive) break;
        record(pending.substr(0, step.count));
        pending.erase(0, step.count);
        break;
      case PeerStep::kWrite:
        alive = SendAll(fd, step.data);
        break;
      case PeerStep::kClose:
        ::close(fd);
        // Returns without the drain below, so the close happens even with bytes left unread.
        return;
    }
  }
  // Done sending; drain until the client closes so that the close does not become a reset.
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  // The drain ends when the client closes, on error, after 5 s of silence, or when stop_ is set.
  while (WaitReadable(fd, kStepLimitMs) && ::recv(fd, sink, sizeof(sink), 0) > 0) {
  }
  ::close(fd);
}

EchoServer::EchoServer(bool also_ipv6, std::string greeting) : greeting_(std::move(greeting)) {
  for (int attempt = 0; attempt < 20 && listeners_.empty(); ++attempt) {
    const int v4 = Listen(false, 0, &port_);
    if (v4 < 0) continue;
    listeners_.push_back(v4);
    // Without also_ipv6, the first IPv4 listener is enough.
    if (!also_ipv6) break;
    const int v6 = Listen(true, port_, nullptr);
    if (v6 >= 0) {
      listeners_.push_back(v6);
    } else {
      ::close(v4);  // that port is taken on ::1; try another one
      listeners_.clear();
    }
  }
  thread_ = std::thread([this] { Run(); });
}

EchoServer::~EchoServer() {
  stop_ = true;
  thread_.join();
  for (const int fd : listeners_) ::close(fd);
}

void EchoServer::Run() {
  std::map<int, bool> clients;  // fd -> open
  while (!stop_) {
    // The poll set is rebuilt each round because clients join and leave.
    std::vector<pollfd> entries;
    for (const int fd : listeners_) entries.push_back({fd, POLLIN, 0});
    for (const auto& [fd, open] : clients) entries.push_back({fd, POLLIN, 0});
    if (::poll(entries.data(), entries.size(), kSliceMs) <= 0) continue;
    for (const pollfd& entry : entries) {
      if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // Listeners and clients share one poll set, so each ready fd is told apart by whether it is
      // in listeners_.
      const bool is_listener = std::find(listeners_.begin(), listeners_.end(), entry.fd) != listeners_.end();
      if (is_listener) {
        const int fd = ::accept(entry.fd, nullptr, nullptr);
        if (fd < 0) continue;
        // The greeting goes out right after accept, before any echo. Its send result is not
        // checked.
        if (!greeting_.empty()) SendAll(fd, greeting_);
        clients[fd] = true;
        continue;
      }
      char chunk[4096];
      const ssize_t n = ::recv(entry.fd, chunk, sizeof(chunk), 0);
      // End of file, a read error or a failed echo closes the client. Erasing it is allowed here
      // because the loop walks the entries copy, not clients.
      if (n <= 0 || !SendAll(entry.fd, std::string(chunk, static_cast<std::size_t>(n)))) {
        ::close(entry.fd);
        clients.erase(entry.fd);
      }
    }
  }
  for (const auto& [fd, open] : clients) ::close(fd);
}

}  // namespace testing_support
