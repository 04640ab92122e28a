// A whole connection life of the client (connect, TLS, upgrade, a plain and a compressed reply, the
// tear-down) with its Nth allocation failing, for every N, on the client's io threads and the test's own
// (failing_new.cpp, process-wide): the connect completes once, every request once, each with its
// reason, nothing waits for ever and nothing reaches the I/O pool's last-resort report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "client/connection/quiet_client.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_openssl.hpp"
#include "testing/fake_server.hpp"
#include "testing/proxy_fake.hpp"
#include "testing/raw_peer.hpp"
#include "testing/sweep_part.hpp"
#include "utility/io_service_pool.hpp"
#include "utility/thrown.hpp"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;

constexpr auto kBound = 10s;  // fifty reply time-outs: anything that waits this long waits for ever

// Reply time-outs of 20 ms a second (200 ms for the listings) unless told otherwise, so that a request
// issued after its connection was torn down ends soon.
class SweepClient : public QuietClient {
 public:
  using QuietClient::QuietClient;
  std::chrono::milliseconds per_second = 20ms;

 protected:
  std::chrono::nanoseconds ReplyTimeout(std::int32_t seconds) const override { return seconds * per_second; }
  std::chrono::nanoseconds HandshakeTimeout() const override { return 2s; }
};

// How often something completed, and with what.
struct Ends {
  std::atomic<int> count{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> bad_alloc{false};  // the failure named std::bad_alloc
};

template <class F>
bool WaitFor(F&& done) {
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
}

// A client that trusts the test PKI; null (a failure reported) when its TLS context cannot be made.
std::shared_ptr<SweepClient> TrustingClient(boost::asio::io_context& io, std::chrono::milliseconds per_second = 20ms) {
  auto client = std::make_shared<SweepClient>(io, nullptr);
  client->per_second = per_second;
  TlsSettings tls;
  tls.trustFile = testing_support::SharedTestPki().caFile;
  if (client->ConfigureTls(tls).code != 0) {
    ADD_FAILURE() << "the TLS context";
    return nullptr;
  }
  return client;
}

// A TrustingClient connected over TLS to `port` on loopback; null (a failure reported) when it is not.
std::shared_ptr<SweepClient> ConnectedClient(boost::asio::io_context& io, std::uint16_t port,
                                             std::chrono::milliseconds per_second) {
  auto client = TrustingClient(io, per_second);
  if (!client) return nullptr;
  // Shared with the completion, which may come after a connect that never ended is given up.
  const auto connected = std::make_shared<std::atomic<int>>(0);
  client->Connect(sock::ProxyParams(), "127.0.0.1", port, true,
                  [connected](const boost::system::error_code& error) { *connected = error ? -1 : 1; });
  if (!WaitFor([&] { return *connected != 0; })) {
    ADD_FAILURE() << "the connect never ended";
    client->Destroy();
    return nullptr;
  }
  if (*connected != 1) {
    ADD_FAILURE() << "the connect failed";
    return nullptr;
  }
  return client;
}

// The pool's workers take part in the process-wide count.
utility::IoServicePool::Hook ArmWorker() {
  return [] {
    static thread_local std::optional<failing_new::Armed> armed;
    armed.emplace();
    failing_openssl::CountThisThread();
  };
}

utility::ProcessorPinning NoPinning() {
  utility::ProcessorPinning pinning;
  pinning.processor_count = [] { return 1U; };
  pinning.pin = [](std::thread&, unsigned) { return true; };
  return pinning;
}

FakeServerConfig ServerConfig() {
  FakeServerConfig config;
  config.certFile = testing_support::SharedTestPki().certFile;
  config.keyFile = testing_support::SharedTestPki().keyFile;
  config.files = testing_support::SampleFiles();
  config.receivers = testing_support::SampleReceivers();
  config.receiversReaction = testing_support::Reaction::Compressed;
  return config;
}

// What one connection life gave.
struct Life {
  bool hung = false;
  bool reached = false;     // the failing allocation was reached
  std::size_t counted = 0;  // allocations counted up to it
  Ends connect;
  Ends requests[2];
  int issued = 0;
};

class HandlerFailure : public ::testing::Test {
 protected:
  HandlerFailure() : server_(ServerConfig()), pool_(1, 2, ArmWorker(), {}, NoPinning()) {
    EXPECT_EQ(server_.Start(), "");
  }

  // One connection life with the `nth` allocation failing (0: none). `race` tears the client down from
  // another thread while the life runs, after that many microseconds, and from the first reply's callback.
  void Run(std::size_t nth, Life& life, std::optional<int> race = std::nullopt) {
    auto client = TrustingClient(pool_.GetIoService());
    ASSERT_NE(client, nullptr);
    std::weak_ptr<SweepClient> weak = client;
    // Started before the failures are armed: the test's own thread must not fail to start.
    std::atomic<bool> go{false};
    std::thread racer;
    if (race) {
      racer = std::thread([client, &go, delay = *race] {
        while (!go) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        client->Destroy();
      });
    }
    {
      failing_new::Armed armed;
      failing_new::FailNthAnywhere(nth);
      // The callbacks run inside the failing window and allocate nothing: a failure there would be the
      // test's own (the client reports a callback that throws and goes on), and its count would be lost.
      const auto record = [](Ends& ends, bool failed, bool bad_alloc) noexcept {
        ends.failed = failed;
        ends.bad_alloc = bad_alloc;
        ++ends.count;
      };
      client->Connect(sock::ProxyParams(), "127.0.0.1", server_.Port(), true,
                      [&life, record](const boost::system::error_code& error) {
                        record(life.connect, static_cast<bool>(error),
                               error == utility::MakeErrorCode(utility::Thrown::kBadAlloc));
                      });
      go = true;
      life.hung = !WaitFor([&] { return life.connect.count > 0; });
      if (!life.hung && !life.connect.failed) {
        try {
          client->GetFiles([&life, record, weak, race](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
            record(life.requests[0], r.error.code != 0, r.error.text == "std::bad_alloc");
            // The tear-down from a callback, while the next reply may be failing.
            if (auto self = weak.lock(); self && race) self->Destroy();
          });
          ++life.issued;
          client->GetReceivers([&life, record](std::chrono::nanoseconds, const GETRECEIVERSRESPONSE& r) {
            record(life.requests[1], r.error.code != 0, r.error.text == "std::bad_alloc");
          });
          ++life.issued;
        } catch (const std::bad_alloc&) {
          // A request operation may refuse with the exception: that request was not issued.
        }
        life.hung = !WaitFor([&] { return life.requests[0].count + life.requests[1].count >= life.issued; });
      }
      if (racer.joinable()) racer.join();
      // The tear-down, inside the failing window too, as an owner does it: the pending read holds the
      // client until the connection is closed.
      client->Destroy();
      client.reset();
      life.reached = failing_new::FailedAnywhere();
      life.counted = failing_new::CountedAnywhere();
      failing_new::FailNthAnywhere(0);
    }
    if (!WaitFor([&] { return weak.expired(); })) life.hung = true;
  }

  // Every point of the life as the issue requires it.
  static void Check(std::size_t nth, const Life& life) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    EXPECT_FALSE(life.hung) << "connect " << life.connect.count << (life.connect.failed ? " failed" : "")
                            << ", requests " << life.issued << ": " << life.requests[0].count << " "
                            << life.requests[1].count;
    EXPECT_EQ(life.connect.count, 1);
    for (int i = 0; i < life.issued; ++i) EXPECT_EQ(life.requests[i].count, 1) << "request " << i;
  }

  FakeServer server_;
  utility::IoServicePool pool_;
};

TEST_F(HandlerFailure, EveryAllocationOfAConnectionLifeEndsEverythingOnceWithItsReason) {
  const auto reported = utility::IoServicePool::ReportedThrows();
  Life clean;
  Run(std::numeric_limits<std::size_t>::max(), clean);
  Check(0, clean);
  ASSERT_EQ(clean.issued, 2);
  ASSERT_FALSE(clean.requests[0].failed || clean.requests[1].failed);
  // A failure makes a life shorter or longer than the clean one; past the clean one's count, the sweep
  // goes on while the failure is still reached.
  std::size_t points = 0;
  int connects_named = 0;
  int requests_named = 0;
  for (std::size_t nth = 1; nth <= 4 * clean.counted; ++nth) {
    Life life;
    Run(nth, life);
    Check(nth, life);
    if (::testing::Test::HasFailure()) break;
    if (!life.reached) {
      if (nth > clean.counted) break;
      continue;
    }
    ++points;
    connects_named += life.connect.bad_alloc ? 1 : 0;
    for (const auto& request : life.requests) requests_named += request.bad_alloc ? 1 : 0;
  }
  EXPECT_GE(points, clean.counted / 2);
  EXPECT_GT(connects_named, 0);
  EXPECT_GT(requests_named, 0);
  EXPECT_EQ(utility::IoServicePool::ReportedThrows(), reported) << "a handler threw into the I/O pool";
  std::printf(
      "allocations of a clean life: %zu; points tried: %zu; connects ended by std::bad_alloc: %d; "
      "requests: %d\n",
      clean.counted, points, connects_named, requests_named);
}

// The tear-down from another thread while a failing handler runs: nothing completes twice, nothing is
// left waiting, nothing is used after it is gone (ASan, TSan).
TEST_F(HandlerFailure, TearDownRacesAFailingHandler) {
  const auto reported = utility::IoServicePool::ReportedThrows();
  for (std::size_t nth = 1; nth < 400; nth += 7) {
    Life life;
    Run(nth, life, static_cast<int>(nth % 5) * 300);
    Check(nth, life);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(utility::IoServicePool::ReportedThrows(), reported);
}

// A listing too large to hold (as under a capped address space): its request fails as soon as the
// reply is read, with the reason, not when its reply time-out ends, and the connection is torn down;
// a later request ends once too (by its reply time-out, as after any lost connection).
TEST_F(HandlerFailure, AReplyThatCannotBeHeldFailsItsRequestAtOnceWithTheReason) {
  FakeServerConfig config = ServerConfig();
  const auto sample = config.files.front();
  config.files.assign(20000, sample);
  FakeServer server(config);
  ASSERT_EQ(server.Start(), "");
  // 3 s for the listing: time enough to make and send it.
  auto client = ConnectedClient(pool_.GetIoService(), server.Port(), 300ms);
  ASSERT_NE(client, nullptr);

  struct Outcome {
    std::atomic<int> count{0};
    Error error;
    std::chrono::nanoseconds elapsed{};
  };
  const auto get_files = [&](Outcome& outcome) {
    client->GetFiles([&outcome](std::chrono::nanoseconds elapsed, const GETFILESRESPONSE& r) {
      outcome.error = r.error;
      outcome.elapsed = elapsed;
      ++outcome.count;
    });
  };
  Outcome first;
  failing_new::FailLargerThan(256 * 1024);  // the reply is about 1.3 MB
  get_files(first);
  const bool ended = WaitFor([&] { return first.count > 0; });
  failing_new::FailLargerThan(0);
  ASSERT_TRUE(ended);
  EXPECT_EQ(first.error, Error(kErrorCancelled, "std::bad_alloc"));
  std::printf("a listing that cannot be held failed its request (reply time-out 3 s) after %.3f s: %s\n",
              std::chrono::duration<double>(first.elapsed).count(), first.error.text.c_str());

  Outcome later;
  get_files(later);
  ASSERT_TRUE(WaitFor([&] { return later.count > 0; }));
  std::this_thread::sleep_for(20ms);  // a second completion would come now
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(later.count, 1);
  EXPECT_NE(later.error.code, 0);
  client->Destroy();
}

// A request issued on a connection that is gone completes at once with code 10 and the reason it went:
// from a callback that the tear-down runs (whatever its registry's place in the cancellation order),
// after the tear-down, and before any connect; also while another thread tears the connection down.
// The reply time-outs are far beyond the test's wait, so none of them ends a request here.
TEST_F(HandlerFailure, ARequestOnAConnectionThatIsGoneCompletesAtOnce) {
  struct Outcome {
    std::atomic<int> count{0};
    Error error;
  };
  const auto files = [](Outcome& outcome) {
    return [&outcome](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
      outcome.error = r.error;
      ++outcome.count;
    };
  };
  {
    auto never = std::make_shared<SweepClient>(pool_.GetIoService(), nullptr);
    Outcome before;
    never->GetFiles(files(before));
    EXPECT_EQ(before.count, 1);
    EXPECT_EQ(before.error, Error(kErrorCancelled, "Not connected"));
    // A connect that failed (nothing listens on port 1 of the loopback address).
    std::atomic<int> refused{0};
    never->Connect(sock::ProxyParams(), "127.0.0.1", 1, false,
                   [&](const boost::system::error_code& error) { refused = error ? -1 : 1; });
    ASSERT_TRUE(WaitFor([&] { return refused != 0; }));
    ASSERT_EQ(refused, -1);
    Outcome after_refusal;
    never->GetFiles(files(after_refusal));
    EXPECT_EQ(after_refusal.count, 1);
    EXPECT_EQ(
        after_refusal.error,
        Error(kErrorCancelled, boost::asio::error::make_error_code(boost::asio::error::connection_refused).message()));
  }
  {
    // Issued while the connect runs, they wait on it; the connect fails (the peer closes before the TLS
    // handshake ends) and they end with its reason then, long before their reply time-outs.
    testing_support::RawPeer peer([](boost::asio::ip::tcp::socket& socket) {
      std::this_thread::sleep_for(100ms);
      boost::system::error_code ignored;
      socket.close(ignored);
    });
    auto client = TrustingClient(pool_.GetIoService(), 10s);
    ASSERT_NE(client, nullptr);
    std::atomic<int> connected{0};
    client->Connect(sock::ProxyParams(), "127.0.0.1", peer.Port(), true,
                    [&](const boost::system::error_code& error) { connected = error ? -1 : 1; });
    Outcome during[3];
    for (auto& outcome : during) client->GetFiles(files(outcome));
    ASSERT_TRUE(WaitFor([&] { return connected != 0; }));
    ASSERT_EQ(connected, -1);
    // A request ended by its reply time-out would carry code 11 instead.
    for (auto& outcome : during) {
      EXPECT_TRUE(WaitFor([&] { return outcome.count > 0; }));
      EXPECT_EQ(outcome.count, 1);
      EXPECT_EQ(outcome.error.code, kErrorCancelled);
      EXPECT_FALSE(outcome.error.text.empty());
    }
  }
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto client = ConnectedClient(pool_.GetIoService(), server_.Port(), 10s);
    ASSERT_NE(client, nullptr);
    // Issued from the tear-down's callbacks: one into a registry the cancellation has passed, one into
    // a registry it has still to reach.
    Outcome first;
    Outcome from_callback[2];
    std::weak_ptr<SweepClient> weak = client;
    client->GetReceivers([&, weak](std::chrono::nanoseconds, const GETRECEIVERSRESPONSE& r) {
      first.error = r.error;
      ++first.count;
      if (auto self = weak.lock()) {
        self->GetFiles(files(from_callback[0]));
        self->GetReceivers([&](std::chrono::nanoseconds, const GETRECEIVERSRESPONSE& r) {
          from_callback[1].error = r.error;
          ++from_callback[1].count;
        });
      }
    });
    // The tear-down races requests issued meanwhile on the test's thread.
    std::atomic<bool> go{false};
    std::thread racer([&] {
      while (!go) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::microseconds(round % 8 * 50));
      client->Destroy();
    });
    std::vector<std::unique_ptr<Outcome>> meanwhile;
    go = true;
    for (int i = 0; i < 20; ++i) {
      meanwhile.push_back(std::make_unique<Outcome>());
      client->GetFiles(files(*meanwhile.back()));
    }
    racer.join();
    // The first request was answered, or the tear-down cancelled it and took what its callback issued.
    EXPECT_EQ(first.count, 1);
    for (const auto& outcome : from_callback) {
      if (first.error.code == 0) {
        EXPECT_TRUE(WaitFor([&] { return outcome.count > 0; }));
      } else {
        EXPECT_EQ(outcome.error, Error(kErrorCancelled, kTextCancelled));
      }
      EXPECT_EQ(outcome.count, 1);
      if (outcome.error.code != 0) {
        EXPECT_EQ(outcome.error, Error(kErrorCancelled, kTextCancelled));
      }
    }
    // Requests that the server answered before the tear-down succeeded; the others end with it.
    for (const auto& outcome : meanwhile) {
      EXPECT_TRUE(WaitFor([&] { return outcome->count > 0; }));
      EXPECT_EQ(outcome->count, 1);
      if (outcome->error.code != 0) {
        EXPECT_EQ(outcome->error, Error(kErrorCancelled, kTextCancelled));
      }
    }
    Outcome after;
    client->GetFiles(files(after));
    EXPECT_EQ(after.count, 1);
    EXPECT_EQ(after.error, Error(kErrorCancelled, kTextCancelled));
    if (::testing::Test::HasFailure()) break;
  }
}

// A request issued from a thread outside the io context (the test's) with each of Boost.Asio's
// allocations on that thread failing in turn, the one that would schedule the idle strand for the write
// among them: the request ends once (its reply, or std::bad_alloc at once), and the tear-down that
// follows completes. A strand left locked with the write queued would run none of the connection's
// completions again, and the client would never be released.
TEST_F(HandlerFailure, ARequestFromAThreadOutsideTheIoContextNeverStallsTheStrand) {
  struct Outcome {
    std::atomic<int> count{0};
    Error error;
  };
  std::size_t points = 0;
  for (std::size_t nth = 1;; ++nth) {
    SCOPED_TRACE("aligned allocation " + std::to_string(nth));
    // No reply time-out ends a request within the test's wait.
    auto client = ConnectedClient(pool_.GetIoService(), server_.Port(), 10s);
    ASSERT_NE(client, nullptr);
    // The connect's last steps have left the strand once a step queued after them has run.
    std::atomic<bool> idle{false};
    boost::asio::post(client->GetStrand(), [&idle] { idle = true; });
    ASSERT_TRUE(WaitFor([&] { return idle.load(); }));

    Outcome outcome;
    bool issued = true;
    failing_new::FailNthAligned(nth);
    try {
      client->GetFiles([&outcome](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
        outcome.error = r.error;
        ++outcome.count;
      });
    } catch (const std::bad_alloc&) {
      issued = false;  // refused with the exception: not issued, its callback never runs
    }
    const bool reached = failing_new::FailedAligned();
    failing_new::FailNthAligned(0);
    if (issued) {
      EXPECT_TRUE(WaitFor([&] { return outcome.count > 0; }));
      if (outcome.error.code != 0) {
        EXPECT_EQ(outcome.error, Error(kErrorCancelled, "std::bad_alloc"));
      }
    }
    std::weak_ptr<SweepClient> weak = client;
    client->Destroy();
    client.reset();
    EXPECT_TRUE(WaitFor([&] { return weak.expired(); })) << "the tear-down never completed";
    EXPECT_EQ(outcome.count, issued ? 1 : 0);
    if (::testing::Test::HasFailure() || !reached) {
      // Past the request's last allocation on this thread it was answered.
      if (!reached) {
        EXPECT_EQ(outcome.error.code, 0);
      }
      break;
    }
    ++points;
  }
  EXPECT_GE(points, 2U);  // the reply timer's wait and the write's hand-over at least
}

// The proxy chains of the socket layer with each allocation failing in turn: a plain connect through an
// HTTP proxy that asks for Digest credentials, and through a SOCKS5 proxy that asks for a password.
TEST_F(HandlerFailure, EveryAllocationOfAProxyHandshakeEndsTheConnectOnce) {
  using testing_support::Bytes;
  using testing_support::ReadBytes;
  using testing_support::ReadUntil;
  using testing_support::ScriptedPeer;
  using testing_support::Write;
  struct Case {
    const char* name;
    sock::PROXYTYPE type;
    ScriptedPeer::Script script;
  };
  const Case cases[] = {
      {"HTTP",
       sock::PROXYTYPE_HTTP,
       {ReadUntil("\r\n\r\n"),
        Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=\"r\", "
              "nonce=\"n\", qop=\"auth\"\r\nContent-Length: 0\r\n\r\n"),
        ReadUntil("\r\n\r\n"), Write("HTTP/1.1 200 Connection established\r\n\r\n")}},
      {"SOCKS5",
       sock::PROXYTYPE_SOCKS5,
       {ReadBytes(4), Write(Bytes({5, 2})), ReadBytes(13), Write(Bytes({1, 0})), ReadBytes(10),
        Write(Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 80}))}},
  };
  const auto reported = utility::IoServicePool::ReportedThrows();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool succeeded = false;
    for (std::size_t nth = 1; nth < 1000; ++nth) {
      ScriptedPeer peer({c.script});
      auto client = std::make_shared<SweepClient>(pool_.GetIoService(), nullptr);
      std::weak_ptr<SweepClient> weak = client;
      const sock::ProxyParams proxy(c.type, "127.0.0.1", peer.Port(), false, "user", "secret");
      Ends ends;
      bool reached = false;
      {
        failing_new::Armed armed;
        failing_new::FailNthAnywhere(nth);
        client->Connect(proxy, "127.0.0.1", 80, false, [&ends](const boost::system::error_code& error) {
          ends.failed = static_cast<bool>(error);
          ++ends.count;
        });
        EXPECT_TRUE(WaitFor([&] { return ends.count > 0; })) << "allocation " << nth;
        client->Destroy();
        client.reset();
        reached = failing_new::FailedAnywhere();
        failing_new::FailNthAnywhere(0);
      }
      EXPECT_TRUE(WaitFor([&] { return weak.expired(); })) << "allocation " << nth;
      EXPECT_EQ(ends.count, 1) << "allocation " << nth;
      if (::testing::Test::HasFailure()) break;
      if (!reached) {
        succeeded = !ends.failed;
        std::printf("%s proxy: allocation points tried: %zu\n", c.name, nth - 1);
        break;
      }
    }
    EXPECT_TRUE(succeeded) << "the sweep did not reach the end of the handshake";
  }
  EXPECT_EQ(utility::IoServicePool::ReportedThrows(), reported);
}

// Every allocation of OpenSSL's on the client's workers fails from a point of the connect on. OpenSSL
// then fails its steps where it may have no memory to queue a reason: the connect still ends once, soon
// and with the cause (never by waiting for an answer whose bytes OpenSSL dropped, nor as a success whose
// bytes never left), and so does every request issued on it.
// Split into parts over the points, each a test of its own.
class OpensslFailingFromAPointOfTheConnectOn : public HandlerFailure,
                                               public ::testing::WithParamInterface<testing_support::SweepPart> {};

TEST_P(OpensslFailingFromAPointOfTheConnectOn, EndsItOnceWithTheCause) {
  const testing_support::SweepPart& part = GetParam();
  ASSERT_TRUE(failing_openssl::Routed());
  const auto life = [&](std::size_t from, bool& timed_out) {
    auto client = TrustingClient(pool_.GetIoService());
    EXPECT_NE(client, nullptr);
    Ends connect;
    boost::system::error_code reason;
    failing_openssl::FailFrom(from);
    client->Connect(sock::ProxyParams(), "127.0.0.1", server_.Port(), true,
                    [&](const boost::system::error_code& error) {
                      reason = error;
                      connect.failed = static_cast<bool>(error);
                      ++connect.count;
                    });
    const bool ended = WaitFor([&] { return connect.count > 0; });
    Ends request;
    if (ended && !connect.failed) {
      client->GetFiles([&](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
        request.failed = r.error.code != 0;
        ++request.count;
      });
      EXPECT_TRUE(WaitFor([&] { return request.count > 0; })) << "the request";
    }
    client->Destroy();
    failing_openssl::FailFrom(0);
    const std::size_t counted = failing_openssl::Counted();
    EXPECT_TRUE(ended) << "the connect";
    std::this_thread::sleep_for(1ms);  // a second completion would come now
    EXPECT_EQ(connect.count, 1);
    timed_out = reason == boost::system::errc::timed_out;
    return counted;
  };
  bool timed_out = false;
  const std::size_t clean = life(std::numeric_limits<std::size_t>::max(), timed_out);
  ASSERT_GT(clean, 0U);
  for (std::size_t from = part.First(); from <= clean && !HasFailure(); from = part.Next(from)) {
    SCOPED_TRACE("OpenSSL allocations fail from the " + std::to_string(from) + "th of " + std::to_string(clean));
    life(from, timed_out);
    EXPECT_FALSE(timed_out) << "the connect waited for its time-out";
  }
  std::printf("OpenSSL allocations of a clean connect and request: %zu\n", clean);
}

INSTANTIATE_TEST_SUITE_P(HandlerFailure, OpensslFailingFromAPointOfTheConnectOn,
                         ::testing::ValuesIn(testing_support::SplitSweep(3)), testing_support::SweepPartName());

// OpenSSL cannot make the TLS context (no memory): the client is made all the same, a TLS connect
// reports why, ConfigureTls reports it as its error, and once memory is back ConfigureTls makes one.
TEST_F(HandlerFailure, ATlsContextThatCannotBeMadeIsAnErrorNotACrash) {
  ASSERT_TRUE(failing_openssl::Routed());
  failing_openssl::FailEverywhere(true);
  auto client = std::make_shared<SweepClient>(pool_.GetIoService(), nullptr);
  TlsSettings tls;
  tls.trustFile = testing_support::SharedTestPki().caFile;
  const Error refused = client->ConfigureTls(tls);
  failing_openssl::FailEverywhere(false);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.text.rfind("Cannot make the TLS context: ", 0), 0U) << refused.text;

  const auto connect = [&] {
    auto ends = std::make_shared<Ends>();
    auto error = std::make_shared<boost::system::error_code>();
    client->Connect(sock::ProxyParams(), "127.0.0.1", server_.Port(), true,
                    [ends, error](const boost::system::error_code& e) {
                      *error = e;
                      ++ends->count;
                    });
    EXPECT_TRUE(WaitFor([&] { return ends->count > 0; }));
    std::this_thread::sleep_for(20ms);  // a second completion would come now
    EXPECT_EQ(ends->count, 1);
    return *error;
  };
  const auto without = connect();
  EXPECT_TRUE(without);
  EXPECT_FALSE(without.message().empty());

  ASSERT_EQ(client->ConfigureTls(tls).code, 0);
  EXPECT_FALSE(connect());
  client->Destroy();
}

}  // namespace
}  // namespace tavorin::client
