// Fuzz target: the server client's frame stream once the connection carries frames, through the real
// receive path (the read loop, frame cutting, inflation, verification, conversion, reply delivery and
// pushed messages) with one request of every kind waiting for its reply.
//
// Input: the bytes the server sends. Each run connects a new client over plain TCP to a loopback peer
// in this process (a plain connection carries frames at once, the same receive loop as after the TLS
// upgrade), issues the requests (sequence numbers 1, 2, ... in the order of requests.def), lets the peer
// send the input and close, waits for the client to notice, and tears the client down, which completes
// what is still pending.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "client/client.hpp"
#include "testing/quiet_client.hpp"

namespace {

using namespace std::chrono_literals;
using tavorin::client::MessageType;

class FuzzClient : public testing_support::QuietClient {
 public:
  explicit FuzzClient(boost::asio::io_context& io)
      : QuietClient(io, std::make_shared<lockscope::Mutex>("FuzzClient")) {}
  void OnDisconnected() override {
    std::lock_guard lock(mutex_);
    disconnected_ = true;
    changed_.notify_all();
  }
  bool WaitForDisconnect() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [this] { return disconnected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool disconnected_ = false;
};

// One io thread for the whole run and a listening socket on 127.0.0.1.
struct Environment {
  Environment() : work(io.get_executor()), thread([this] { io.run(); }) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port = ntohs(address.sin_port);
  }
  ~Environment() {
    work.reset();
    thread.join();
    ::close(listener);
  }
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::thread thread;
  int listener = -1;
  std::uint16_t port = 0;
};

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment* environment = new Environment();  // lives until the process ends
  auto client = std::make_shared<FuzzClient>(environment->io);
  std::promise<boost::system::error_code> connected;
  client->Connect(sock::ProxyParams(), "127.0.0.1", environment->port, /*tls=*/false,
                  [&connected](const boost::system::error_code& error) { connected.set_value(error); });
  const int peer = ::accept(environment->listener, nullptr, nullptr);
  if (peer < 0 || connected.get_future().get()) std::abort();

  // One request of every kind, waiting for its reply; each completes exactly once, by a reply, a time-out
  // or the tear-down.
  auto completed = std::make_shared<std::atomic<int>>(0);
  const auto count = [completed]<MessageType T>() {
    return tavorin::client::ResponseCallback<tavorin::client::OperationResponse<T>>(
        [completed](std::chrono::nanoseconds, const auto& response) {
          if (std::getenv("TAVORIN_FUZZ_VERBOSE")) std::printf("reply %d: %s\n", static_cast<int>(T), response.error.text.c_str());
          ++*completed;
        });
  };
  client->AddFile("/mnt/disk", "/mnt/disk/file", true, 4, 1024, false, count.operator()<MessageType::ADDFILE>());
  client->Authenticate("user", "client nonce", "key", "password", 7, count.operator()<MessageType::AUTHENTICATE>());
  client->GetAuthenticationNonce(count.operator()<MessageType::GETAUTHENTICATIONNONCE>());
  client->GetFiles(count.operator()<MessageType::GETFILES>());
  client->GetReceivers(count.operator()<MessageType::GETRECEIVERS>());
  client->GetRecordings(count.operator()<MessageType::GETRECORDINGS>());
  constexpr int kRequests = 6;

  WriteAll(peer, data, size);
  ::shutdown(peer, SHUT_WR);
  if (!client->WaitForDisconnect()) std::abort();  // the stream ended but the client never noticed
  client->Destroy();
  std::weak_ptr<FuzzClient> weak = client;
  client.reset();
  for (int i = 0; i < 20000 && (!weak.expired() || *completed < kRequests); ++i) std::this_thread::sleep_for(50us);
  if (*completed != kRequests) std::abort();  // a request completed twice or never
  ::close(peer);
  return 0;
}
