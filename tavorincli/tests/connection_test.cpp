// The command line's connection against a peer that answers and closes at once: the reply that arrived
// before the close must reach its callback, although the close tears the connection down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "client/connection/message_header.hpp"
#include "tavorincli/connection.hpp"
#include "testing/failing_new.hpp"
#include "testing/fake_server.hpp"
#include "testing/sweep_part.hpp"

namespace {

using namespace std::chrono_literals;
using boost::asio::ip::tcp;
using tavorin::client::GETFILESRESPONSE;
using tavorin::client::MessageHeader;

// Accepts plain connections one after the other; on each it reads one request frame, answers it with a
// files reply in the same write and closes the connection.
class AnswerAndClosePeer {
 public:
  AnswerAndClosePeer() : acceptor_(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    body_ = testing_support::FilesReplyBody(testing_support::SampleFiles());
    thread_ = std::thread([this] {
      while (!stop_) {
        tcp::socket socket(io_);
        boost::system::error_code error;
        acceptor_.accept(socket, error);
        if (error || stop_) return;
        std::uint8_t request[MessageHeader::kSize];
        boost::asio::read(socket, boost::asio::buffer(request), error);
        if (error) continue;
        const auto in = MessageHeader::Parse(request);
        const auto header =
            MessageHeader(static_cast<std::uint32_t>(body_.size()), false, false, in.Type(), in.sequence).Serialize();
        std::string frame(reinterpret_cast<const char*>(header.data()), header.size());
        frame += body_;
        boost::asio::write(socket, boost::asio::buffer(frame), error);
        socket.close(error);
      }
    });
  }
  ~AnswerAndClosePeer() {
    stop_ = true;
    // Wakes the blocking accept.
    tcp::socket poke(io_);
    boost::system::error_code ignored;
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  tcp::acceptor acceptor_;
  std::string body_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(Connection, AReplyReceivedBeforeTheCloseIsDelivered) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int i = 0; i < 2; ++i) threads.emplace_back([&io] { io.run(); });
  AnswerAndClosePeer peer;

  // The loss showed about once in a hundred runs; the loop stops early when it takes too long.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int runs = 0;
  int lost = 0;
  while (runs < 1000 && std::chrono::steady_clock::now() < deadline) {
    ++runs;
    auto connection = std::make_shared<cli::Connection>(io);
    std::promise<boost::system::error_code> connected;
    connection->Connect(sock::ProxyParams(), "127.0.0.1", peer.Port(), false,
                        [&connected](const boost::system::error_code& error) { connected.set_value(error); });
    ASSERT_FALSE(connected.get_future().get());
    auto reply = std::make_shared<std::promise<GETFILESRESPONSE>>();
    connection->GetFiles([reply](std::chrono::nanoseconds, const GETFILESRESPONSE& r) { reply->set_value(r); });
    auto future = reply->get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto response = future.get();
    if (response.error.code != 0 || response.files.size() != 3) ++lost;
    connection->Destroy();
  }
  EXPECT_EQ(lost, 0) << "replies lost in " << runs << " runs";
  work.reset();
  for (auto& t : threads) t.join();
}

// A connection with a request in flight is torn down by dropping the last reference while the Nth
// allocation fails, counted over the dropping thread and the I/O threads, for each N in turn until
// the tear-down gets through without a failure: nothing throws out of the destructor, and the request
// completes exactly once. A failed tear-down may leave the request to its timeout (10 s), so the points
// are split over several tests, each taking every n-th point until one gets through.
class ConnectionTearDown : public ::testing::TestWithParam<testing_support::SweepPart> {};

TEST_P(ConnectionTearDown, ItsTearDownHoldsUpWhenAnAllocationFails) {
  const testing_support::SweepPart& part = GetParam();
  testing_support::FakeServerConfig config;
  config.certFile = testing_support::SharedTestPki().certFile;
  config.keyFile = testing_support::SharedTestPki().keyFile;
  config.filesReaction = testing_support::Reaction::Silence;
  testing_support::FakeServer server(config);
  ASSERT_EQ(server.Start(), "");
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&io] {
      failing_new::Armed armed;
      io.run();
    });
  }
  bool passed = false;
  for (std::size_t nth = part.First(); nth < 200 && !passed && !HasFailure(); nth = part.Next(nth)) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    auto connection = std::make_shared<cli::Connection>(io);
    tavorin::client::TlsSettings tls;
    tls.trustFile = testing_support::SharedTestPki().caFile;
    ASSERT_EQ(connection->ConfigureTls(tls).code, 0);
    auto connected = std::make_shared<std::promise<boost::system::error_code>>();
    connection->Connect(sock::ProxyParams(), "127.0.0.1", server.Port(), true,
                        [connected](const boost::system::error_code& error) { connected->set_value(error); });
    ASSERT_FALSE(connected->get_future().get());
    auto completions = std::make_shared<std::atomic<int>>(0);
    auto completed = std::make_shared<std::promise<void>>();
    connection->GetFiles([completions, completed](std::chrono::nanoseconds, const GETFILESRESPONSE&) {
      if (++*completions == 1) completed->set_value();
    });
    std::weak_ptr<cli::Connection> weak = connection;
    {
      failing_new::Armed armed;
      failing_new::FailNthAnywhere(nth);
      connection.reset();
      ASSERT_EQ(completed->get_future().wait_for(20s), std::future_status::ready) << "the request did not end";
      for (int i = 0; i < 2000 && !weak.expired(); ++i) std::this_thread::sleep_for(1ms);
      passed = !failing_new::FailedAnywhere();
      failing_new::FailNthAnywhere(0);
    }
    EXPECT_TRUE(weak.expired()) << "the connection was not released";
    EXPECT_EQ(completions->load(), 1);
  }
  EXPECT_TRUE(passed) << "the tear-down never got through";
  work.reset();
  for (auto& t : threads) t.join();
}

INSTANTIATE_TEST_SUITE_P(Connection, ConnectionTearDown, ::testing::ValuesIn(testing_support::SplitSweep(6)),
                         testing_support::SweepPartName());

}  // namespace
