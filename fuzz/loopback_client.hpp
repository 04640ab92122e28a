#pragma once
// What a fuzz target needs to run the server client's real receive path on its input: one io thread
// and a listening socket on 127.0.0.1 for the whole process, a client that ignores notifications and
// tells when its connection ends, and a run that connects it, makes the target's requests, lets the peer
// send the input's frames (numbered for this run) and close, and waits until every request completed.
// Used from the fuzz entry function's thread; the client's work runs on the io thread.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/endian/conversion.hpp>

#include "client/connection/message_header.hpp"
#include "client/connection/quiet_client.hpp"
#include "utility/compression.hpp"

namespace fuzz_support {

class LoopbackClient : public tavorin::client::QuietClient {
 public:
  explicit LoopbackClient(boost::asio::io_context& io)
      : QuietClient(io, std::make_shared<lockscope::Mutex>("LoopbackClient")) {}
  void OnDisconnected() override {
    std::lock_guard lock(mutex_);
    disconnected_ = true;
    changed_.notify_all();
  }
  // Waits for the next disconnection (of this run's connection).
  bool WaitForDisconnect() {
    std::unique_lock lock(mutex_);
    const bool seen = changed_.wait_for(lock, std::chrono::seconds(20), [this] { return disconnected_; });
    disconnected_ = false;
    return seen;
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

inline bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Shifts the sequence numbers 1 to `requests` of the frames in `bytes` by `base`, as far as the frames
// go: the input numbers a run's requests from 1, while one client serves every run and its numbers
// move on by `requests` per run.
inline void ShiftSequences(std::vector<std::uint8_t>& bytes, std::uint16_t base, std::uint16_t requests) {
  for (std::size_t at = 0; at + 12 <= bytes.size();) {
    const std::uint32_t length = boost::endian::load_little_u32(&bytes[at]);
    const std::uint16_t sequence = boost::endian::load_little_u16(&bytes[at + 10]);
    if (sequence >= 1 && sequence <= requests) {
      boost::endian::store_little_u16(&bytes[at + 10], static_cast<std::uint16_t>(sequence + base));
    }
    if (length > bytes.size() - at - 12) break;
    at += 12 + length;
  }
}

// Calls `visit(header, body_bytes)` for each whole frame of `bytes` in order, where `body_bytes` is what a
// compressed body inflates to (at most what the client inflates it to; 0 when it does not inflate) and
// the body's length otherwise.
template <class Visit>
void ForEachFrame(const std::vector<std::uint8_t>& bytes, Visit visit) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) std::abort();
  std::vector<std::uint8_t> body;
  constexpr std::size_t kHeader = tavorin::client::MessageHeader::kSize;
  for (std::size_t at = 0; at + kHeader <= bytes.size();) {
    const auto header = tavorin::client::MessageHeader::Parse(&bytes[at]);
    if (header.length > bytes.size() - at - kHeader) break;
    std::size_t body_bytes = header.length;
    if (header.IsCompressed()) {
      body_bytes = utility::Decompress(stream, &bytes[at + kHeader], static_cast<int>(header.length), body) == 0
                       ? body.size()
                       : 0;
    }
    visit(header, body_bytes);
    at += kHeader + header.length;
  }
  inflateEnd(&stream);
}

// The bytes that the compressed bodies among the frames of `bytes` inflate to.
inline std::size_t InflatedBytes(const std::vector<std::uint8_t>& bytes) {
  std::size_t total = 0;
  ForEachFrame(bytes, [&total](const tavorin::client::MessageHeader& header, std::size_t body_bytes) {
    if (header.IsCompressed()) total += body_bytes;
  });
  return total;
}

// The process's client and its peer, serving one input per run. As one client serves every run (building
// a client is costly), its sequence numbers move on by `requests` per run, while each input numbers its
// run's requests from 1; Frames() shifts the input's numbers to match.
class Loopback {
 public:
  explicit Loopback(std::uint16_t requests)
      : requests_(requests), client_(std::make_shared<LoopbackClient>(environment_.io)) {}

  // One run's input: its frames, numbered for this run, and the sequence number before its first request.
  struct Input {
    std::vector<std::uint8_t> frames;
    std::uint16_t base = 0;
  };
  // The input of the next run; call once per run, before Run.
  Input Next(const std::uint8_t* data, std::size_t size) {
    Input input{std::vector<std::uint8_t>(data, data + size), base_};
    ShiftSequences(input.frames, base_, requests_);
    base_ = static_cast<std::uint16_t>(base_ + requests_);
    return input;
  }

  // Connects the client to the peer, makes `issue(client)` the run's requests, lets the peer send
  // `frames` and close, tears the connection down once the client noticed, and waits until `completed`
  // counts the run's requests. Aborts when the connection fails, the client never notices the end of the
  // stream, or a request completes twice or never.
  template <class Issue>
  void Run(const std::vector<std::uint8_t>& frames, Issue issue, const std::atomic<int>& completed) {
    using namespace std::chrono_literals;
    std::promise<boost::system::error_code> connected;
    client_->Connect(sock::ProxyParams(), "127.0.0.1", environment_.port, /*tls=*/false,
                     [&connected](const boost::system::error_code& error) { connected.set_value(error); });
    const int peer = ::accept(environment_.listener, nullptr, nullptr);
    if (peer < 0 || connected.get_future().get()) std::abort();
    issue(*client_);
    WriteAll(peer, frames.data(), frames.size());
    ::shutdown(peer, SHUT_WR);
    if (!client_->WaitForDisconnect()) std::abort();  // the stream ended but the client never noticed
    client_->Destroy();
    for (int i = 0; i < 20000 && completed < requests_; ++i) std::this_thread::sleep_for(50us);
    if (completed != requests_) std::abort();  // a request completed twice or never
    ::close(peer);
  }

 private:
  std::uint16_t requests_;
  std::uint16_t base_ = 0;
  Environment environment_;
  std::shared_ptr<LoopbackClient> client_;
};

}  // namespace fuzz_support
