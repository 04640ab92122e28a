#pragma once
// What a fuzz target needs to run the server client's real receive path on its input: one io thread
// and a listening socket on 127.0.0.1 for the whole process, a client that ignores notifications and
// tells when its connection ends, and the input's frames made to answer this run's requests. Used from
// the fuzz entry function's thread; the client's work runs on the io thread.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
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

// The bytes that the compressed bodies among the frames of `bytes` inflate to (at most what the client
// inflates each to).
inline std::size_t InflatedBytes(const std::vector<std::uint8_t>& bytes) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) std::abort();
  std::vector<std::uint8_t> body;
  std::size_t total = 0;
  constexpr std::size_t kHeader = tavorin::client::MessageHeader::kSize;
  for (std::size_t at = 0; at + kHeader <= bytes.size();) {
    const auto header = tavorin::client::MessageHeader::Parse(&bytes[at]);
    if (header.length > bytes.size() - at - kHeader) break;
    if (header.IsCompressed() &&
        utility::Decompress(stream, &bytes[at + kHeader], static_cast<int>(header.length), body) == 0) {
      total += body.size();
    }
    at += kHeader + header.length;
  }
  inflateEnd(&stream);
  return total;
}

}  // namespace fuzz_support
