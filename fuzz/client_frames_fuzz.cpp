// Fuzz target: the server client's frame stream once the connection carries frames, through the real
// receive path (the read loop, frame cutting, inflation, verification, conversion, reply delivery and
// pushed messages) with one request of every kind waiting for its reply.
//
// Input: the bytes the server sends. Each run connects the client over plain TCP to a loopback peer in
// this process (a plain connection carries frames at once, the same receive loop as after the TLS
// upgrade), issues the requests, lets the peer send the input and close, waits for the client to notice,
// and tears the connection down, which completes what is still pending. The input numbers the requests
// 1 to 6 in the order of requests.def; as one client serves every run (building a client is costly),
// its sequence numbers have moved on by six per run, and the frames' numbers 1 to 6 are shifted to match.
//
// What one input makes the client hold is counted (a replaced operator new, failing_new.cpp): a run
// whose peak passes ten times the bytes the client receives and a constant aborts, as a reply that
// decodes to far more than its size would, or a compressed body whose inflated bytes and decoded values
// together pass its frame's budget. In the fuzz build the FlatBuffers verifier's checks are counted too
// (verifier_checks.hpp): a run whose verification passes a fixed multiple of the bodies that may be
// verified aborts, as a body whose shared tables or lists are verified once per name would. A reply that
// no request awaits may not be verified at all, so an input of such replies alone allows no check.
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
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/endian/conversion.hpp>

#include "client/connection/client.hpp"
#include "client/connection/message_header.hpp"
#include "client/connection/quiet_client.hpp"
#include "client/model/decode_budget.hpp"
#include "client/requests/operations.hpp"
#include "testing/failing_new.hpp"
#include "utility/compression.hpp"

namespace {

using namespace std::chrono_literals;
using tavorin::client::MessageType;

class FuzzClient : public tavorin::client::QuietClient {
 public:
  explicit FuzzClient(boost::asio::io_context& io)
      : QuietClient(io, std::make_shared<lockscope::Mutex>("FuzzClient")) {}
  void OnDisconnected() override {
    std::lock_guard lock(mutex_);
    disconnected_ = true;
    changed_.notify_all();
  }
  // Waits for the next disconnection (of this run's connection).
  bool WaitForDisconnect() {
    std::unique_lock lock(mutex_);
    const bool seen = changed_.wait_for(lock, 20s, [this] { return disconnected_; });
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

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Shifts the sequence numbers 1 to 6 of the frames in `bytes` by `base`, as far as the frames go.
void ShiftSequences(std::vector<std::uint8_t>& bytes, std::uint16_t base) {
  for (std::size_t at = 0; at + 12 <= bytes.size();) {
    const std::uint32_t length = boost::endian::load_little_u32(&bytes[at]);
    const std::uint16_t sequence = boost::endian::load_little_u16(&bytes[at + 10]);
    if (sequence >= 1 && sequence <= 6) {
      boost::endian::store_little_u16(&bytes[at + 10], static_cast<std::uint16_t>(sequence + base));
    }
    if (length > bytes.size() - at - 12) break;
    at += 12 + length;
  }
}

// What a run may hold beyond ten times its input: a compressed frame's budget base (its inflated body and
// decoded values), the decoding budget's base, and room for the run's own requests and connection.
constexpr std::size_t kRunBytes =
    tavorin::client::kCompressedFrameBase + tavorin::client::kDecodedBytesBase + 1024 * 1024;

// The requests of a run, in the order they are sent (sequence numbers base + 1 to base + 6).
constexpr MessageType kRequestTypes[] = {
    MessageType::ADDFILE,  MessageType::AUTHENTICATE, MessageType::GETAUTHENTICATIONNONCE,
    MessageType::GETFILES, MessageType::GETRECEIVERS, MessageType::GETRECORDINGS};

bool IsReplyType(std::uint16_t type) {
  for (const auto& operation : tavorin::client::kOperations) {
    if (static_cast<std::uint16_t>(operation.type) == type) return true;
  }
  return false;
}

// How many verifier checks the frames of `bytes` may cost: for each frame that may be verified (a pushed
// message, or a reply to one of the run's requests), a fixed multiple of a walk over its body (inflated)
// of one visit per 4 bytes and 131072 more: at most 200 checks per visit (a table with every field
// present), and up to three verifications of one body (a reply read as an error body after its own
// table failed). A reply that no request awaits may cost nothing.
std::uint64_t VerifierChecksAllowed(const std::vector<std::uint8_t>& bytes, std::uint16_t base) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) std::abort();
  std::vector<std::uint8_t> body;
  std::uint64_t allowed = 0;
  constexpr std::size_t kHeader = tavorin::client::MessageHeader::kSize;
  for (std::size_t at = 0; at + kHeader <= bytes.size();) {
    const auto header = tavorin::client::MessageHeader::Parse(&bytes[at]);
    if (header.length > bytes.size() - at - kHeader) break;
    bool awaited = !IsReplyType(header.Type());
    for (std::size_t i = 0; i < std::size(kRequestTypes); ++i) {
      awaited = awaited || (header.Type() == static_cast<std::uint16_t>(kRequestTypes[i]) &&
                            header.sequence == static_cast<std::uint16_t>(base + 1 + i));
    }
    std::uint64_t length = header.length;
    if (header.IsCompressed()) {
      length = utility::Decompress(stream, &bytes[at + kHeader], static_cast<int>(header.length), body) == 0
                   ? body.size()
                   : 0;
    }
    if (awaited) allowed += 3 * 200 * (length / 4 + 131072);
    at += kHeader + header.length;
  }
  inflateEnd(&stream);
  return allowed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment* environment = new Environment();  // both live until the process ends
  static auto* client = new std::shared_ptr<FuzzClient>(std::make_shared<FuzzClient>(environment->io));
  static std::uint16_t base = 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  ShiftSequences(bytes, base);
  [[maybe_unused]] const std::uint64_t checks_allowed = VerifierChecksAllowed(bytes, base);
  base = static_cast<std::uint16_t>(base + 6);
  const std::size_t allowed = 10 * size + kRunBytes;
  failing_new::ResetPeak();
  const std::size_t before = failing_new::LiveBytes();

  std::promise<boost::system::error_code> connected;
  (*client)->Connect(sock::ProxyParams(), "127.0.0.1", environment->port, /*tls=*/false,
                     [&connected](const boost::system::error_code& error) { connected.set_value(error); });
  const int peer = ::accept(environment->listener, nullptr, nullptr);
  if (peer < 0 || connected.get_future().get()) std::abort();

  // One request of every kind, waiting for its reply; each completes exactly once, by a reply, a time-out
  // or the tear-down.
  auto completed = std::make_shared<std::atomic<int>>(0);
  const auto count = [completed]<MessageType T>() {
    return tavorin::client::ResponseCallback<tavorin::client::OperationResponse<T>>(
        [completed](std::chrono::nanoseconds, const auto& response) {
          if (std::getenv("TAVORIN_FUZZ_VERBOSE"))
            std::printf("reply %d: %s\n", static_cast<int>(T), response.error.text.c_str());
          ++*completed;
        });
  };
  FuzzClient& c = **client;
  c.AddFile("/mnt/disk", "/mnt/disk/file", true, 4, 1024, false, count.operator()<MessageType::ADDFILE>());
  c.Authenticate("user", "client nonce", "key", "password", 7, count.operator()<MessageType::AUTHENTICATE>());
  c.GetAuthenticationNonce(count.operator()<MessageType::GETAUTHENTICATIONNONCE>());
  c.GetFiles(count.operator()<MessageType::GETFILES>());
  c.GetReceivers(count.operator()<MessageType::GETRECEIVERS>());
  c.GetRecordings(count.operator()<MessageType::GETRECORDINGS>());
  constexpr int kRequests = 6;
  static_assert(std::size(kRequestTypes) == kRequests);

#ifdef FLATBUFFERS_ASSERT_INCLUDE
  const std::uint64_t checks_before = flatbuffers_checks.load();
#endif
  WriteAll(peer, bytes.data(), bytes.size());
  ::shutdown(peer, SHUT_WR);
  if (!c.WaitForDisconnect()) std::abort();  // the stream ended but the client never noticed
  c.Destroy();
  for (int i = 0; i < 20000 && *completed < kRequests; ++i) std::this_thread::sleep_for(50us);
  if (*completed != kRequests) std::abort();  // a request completed twice or never
#ifdef FLATBUFFERS_ASSERT_INCLUDE
  if (const std::uint64_t checks = flatbuffers_checks.load() - checks_before; checks > checks_allowed) {
    std::fprintf(stderr, "client_frames: %llu verifier checks for %zu bytes of input (at most %llu)\n",
                 static_cast<unsigned long long>(checks), size, static_cast<unsigned long long>(checks_allowed));
    std::abort();
  }
#endif
  if (const std::size_t peak = failing_new::PeakBytes() - before; peak > allowed) {
    std::fprintf(stderr, "client_frames: %zu bytes held for %zu bytes of input (at most %zu)\n", peak, size, allowed);
    std::abort();
  }
  ::close(peer);
  return 0;
}
