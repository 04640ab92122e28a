// The client's tear-down racing the receive loop on loopback: a Destroy from another thread while
// replies and pushed frames arrive and callbacks issue new requests. Every request completes exactly
// once, and nothing is raised once Destroy has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <zlib.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "client/connection/quiet_client.hpp"
#include "responses_generated.h"
#include "testing/client_loop.hpp"
#include "testing/raw_peer.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FrameBytes;
using testing_support::RawPeer;

constexpr std::uint16_t kGetFiles = 23;
constexpr std::uint16_t kFileRemoved = 8003;

// Counts what is raised after the test has seen Destroy return (`torn_down`).
class WatchedClient : public QuietClient {
 public:
  using QuietClient::QuietClient;
  void Notified(std::string_view) override {
    if (torn_down) ++late;
    ++notifications;
  }
  void OnFrame(std::uint16_t type, std::uint32_t) override {
    if (torn_down) ++late;
    ++frames;
    if (type == kGetFiles && on_reply_frame) on_reply_frame();
  }
  void OnDisconnected() override {
    if (torn_down) ++late;
  }

  std::atomic<bool> torn_down{false};
  std::atomic<int> late{0};
  std::atomic<int> notifications{0};
  std::atomic<int> frames{0};
  std::function<void()> on_reply_frame;  // set before the connection, called under the client mutex
};

std::string GetFilesReply(int files) {
  flatbuffers::FlatBufferBuilder b;
  std::vector<flatbuffers::Offset<schema::File>> list;
  list.reserve(static_cast<std::size_t>(files));
  for (int i = 0; i < files; ++i) {
    list.push_back(
        schema::CreateFile(b, static_cast<std::uint64_t>(i) + 1, b.CreateString("/data/file"), b.CreateString("/mnt")));
  }
  b.Finish(schema::CreateGetFilesResponse(b, b.CreateVector(list)));
  return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

std::string Compressed(const std::string& body) {
  std::string deflated(compressBound(body.size()), '\0');
  uLongf size = deflated.size();
  compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(body.data()), body.size(),
            Z_BEST_SPEED);
  deflated.resize(size);
  return deflated;
}

std::string FileRemovedFrame(std::uint64_t token) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(schema::CreateFileRemoved(b, token));
  return FrameBytes(kFileRemoved, 0, b);
}

// Answers every GetFiles request with `reply` (compressed when asked) and `pushes` FileRemoved frames,
// all in one write, until the client closes the connection.
void ServeFiles(boost::asio::ip::tcp::socket& socket, const std::string& reply, bool compressed, int pushes) {
  const std::string body = compressed ? Compressed(reply) : reply;
  std::string removals;
  for (int i = 0; i < pushes; ++i) removals += FileRemovedFrame(static_cast<std::uint64_t>(i) + 1);
  boost::system::error_code error;
  for (;;) {
    std::uint8_t header_bytes[MessageHeader::kSize];
    boost::asio::read(socket, boost::asio::buffer(header_bytes), error);
    if (error) return;
    const MessageHeader header = MessageHeader::Parse(header_bytes);
    std::string request_body(header.length, '\0');
    boost::asio::read(socket, boost::asio::buffer(request_body), error);
    if (error) return;
    if (header.Type() != kGetFiles) continue;
    const std::string bytes = FrameBytes(kGetFiles, header.sequence, body, false, compressed) + removals;
    boost::asio::write(socket, boost::asio::buffer(bytes), error);
    if (error) return;
  }
}

class TearDown : public ::testing::Test, protected testing_support::ClientLoop<WatchedClient> {
 protected:
  TearDown() : ClientLoop(2) {}

  boost::system::error_code ConnectPlain(std::uint16_t port) {
    client_->torn_down = false;
    return ConnectTo(port, "127.0.0.1", false);
  }

  // Destroy, and the mark that it has returned, with the client's mutex held throughout: the receive
  // loop, which runs under that mutex too, finds the mark as soon as it may go on.
  void DestroyAndMark() {
    std::lock_guard lock(*mutex_);
    client_->Destroy();
    client_->torn_down = true;
  }

  // Waits until every handler queued on the client's strand before this call has run.
  void DrainStrand() {
    std::promise<void> drained;
    boost::asio::post(client_->GetStrand(), [&drained] { drained.set_value(); });
    drained.get_future().wait();
  }

  std::shared_ptr<lockscope::Mutex> mutex_ = std::make_shared<lockscope::Mutex>("TearDownClient");
};

// A reply converted with the mutex released while another thread tears the client down: the frames that
// came behind it in the same read are not dispatched.
TEST_F(TearDown, FramesBehindAReplyAreDroppedOnceDestroyReturns) {
  const std::string reply = GetFilesReply(8000);
  for (int round = 0; round < 4; ++round) {
    MakeClient(mutex_);
    std::promise<void> reply_seen;
    std::atomic<bool> once{false};
    client_->on_reply_frame = [&] {
      if (!once.exchange(true)) reply_seen.set_value();
    };
    RawPeer peer([&](boost::asio::ip::tcp::socket& socket) { ServeFiles(socket, reply, true, 3); });
    ASSERT_FALSE(ConnectPlain(peer.Port()));
    std::atomic<int> completions{0};
    client_->GetFiles([&](std::chrono::nanoseconds, const GETFILESRESPONSE&) { ++completions; });
    reply_seen.get_future().wait();
    DestroyAndMark();  // meets the receive loop while it converts the reply
    DrainStrand();
    EXPECT_EQ(completions, 1) << "round " << round;
    EXPECT_EQ(client_->late, 0) << "round " << round;
    ReleaseClient();
  }
}

// A few hundred rounds of connect, load, and a Destroy from another thread at a different point of the
// traffic each time. Callbacks of answered requests issue new ones, so requests are registered while the
// tear-down runs; futures and callbacks each complete exactly once.
TEST_F(TearDown, DestroyFromAnotherThreadUnderLoad) {
  const std::string reply = GetFilesReply(50);
  MakeClient(mutex_);
  WatchedClient* client = client_.get();
  std::mutex counts_mutex;
  std::vector<std::shared_ptr<std::atomic<int>>> counts;  // one per callback request
  std::function<void()> issue = [&] {
    auto count = std::make_shared<std::atomic<int>>(0);
    {
      std::lock_guard lock(counts_mutex);
      counts.push_back(count);
    }
    client->GetFiles([&, count](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
      ++*count;
      if (r.error.code == 0) issue();  // keeps the traffic going until the tear-down
    });
  };
  for (int round = 0; round < 300; ++round) {
    RawPeer peer([&](boost::asio::ip::tcp::socket& socket) { ServeFiles(socket, reply, round % 2 == 0, 2); });
    ASSERT_FALSE(ConnectPlain(peer.Port())) << "round " << round;
    const int frames_before = client->frames;
    std::vector<std::future<GETFILESRESPONSE>> futures;
    for (int i = 0; i < 4; ++i) {
      issue();
      futures.push_back(client->GetFiles());
    }
    // The tear-down comes after a different amount of traffic each round, from none to a few dozen frames.
    const int wanted = frames_before + (round * 7) % 40;
    std::thread destroyer([&] {
      while (client->frames < wanted) std::this_thread::yield();
      DestroyAndMark();
    });
    destroyer.join();
    for (auto& future : futures) {
      ASSERT_EQ(future.wait_for(0s), std::future_status::ready) << "round " << round;
      const auto error = future.get().error;
      EXPECT_TRUE(error.code == 0 || error.code == kErrorCancelled) << "round " << round << ": " << error.text;
    }
    DrainStrand();
    ASSERT_EQ(client->late, 0) << "round " << round;
  }
  // The last callbacks' requests are cancelled by the client's own end.
  ReleaseClient();
  std::lock_guard lock(counts_mutex);
  for (std::size_t i = 0; i < counts.size(); ++i) ASSERT_EQ(*counts[i], 1) << "request " << i;
}

}  // namespace
}  // namespace tavorin::client
