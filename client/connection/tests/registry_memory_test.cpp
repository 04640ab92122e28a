// The registries' future requests when memory runs out: every way a registered request ends completes
// its future without memory, and the owner's tear-down racing replies on another thread ends every
// request once. With a replaced operator new (failing_new.cpp).
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/connection/tests/registry_fixture.hpp"
#include "testing/failing_new.hpp"

namespace tavorin::client::registry_tests {
namespace {

// No allocation of this thread succeeds while one lives.
struct Starved {
  Starved() { failing_new::FailLargerThan(1); }
  ~Starved() { failing_new::FailLargerThan(0); }
  failing_new::Armed armed;
};

enum class Door { kReply, kCancellation, kWithdrawal, kTimeout };

// A future request registered with each of its allocations failing in turn, then ended through each
// door while no allocation succeeds at all: its future is ready with that door's code (a withdrawn
// request, whose caller unwinds without reading it, with the cancellation's), and never with a broken
// promise, whose making needs memory (inside a destructor, where none means std::terminate).
TEST(RegistryMemoryTest, FutureRequestEndsThroughEveryDoorWithoutMemory) {
  struct Case {
    Door door;
    const char* name;
    int code;
  };
  const Case cases[] = {
      {Door::kReply, "reply", 0},
      {Door::kCancellation, "cancellation", kErrorCancelled},
      {Door::kWithdrawal, "withdrawal", kErrorCancelled},
      {Door::kTimeout, "time-out", kErrorTimeout},
  };
  for (const Case& c : cases) {
    std::size_t n = 1;
    for (; n < 1000; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(n));
      boost::asio::io_context io;
      auto owner = std::make_shared<FakeOwner>(io);
      owner->perSecond_ = 1ms;  // GETFILES: 10 ms
      auto& registry = owner->registries_.registryGetFiles_;
      std::future<GETFILESRESPONSE> future;
      failing_new::FailNth(n);
      {
        const failing_new::Armed armed;
        try {
          future = registry.AddFuture(7);
        } catch (const std::bad_alloc&) {  // not registered
        }
      }
      const bool failed = failing_new::Failed();
      failing_new::FailNth(0);
      if (!future.valid()) {
        EXPECT_EQ(registry.Size(), 0u);
      } else {
        if (c.door == Door::kReply) registry.Post(7, GETFILESRESPONSE(std::vector<File>{}));
        const Starved starved;
        switch (c.door) {
          case Door::kReply:
            io.poll();
            break;
          case Door::kCancellation:
            registry.CancelAll();
            break;
          case Door::kWithdrawal: {
            std::lock_guard lock(owner->registries_.GetMutex());
            registry.WithdrawNewest();
            break;
          }
          case Door::kTimeout:
            while (owner->destroys_ == 0) io.run_one();
            break;
        }
      }
      if (future.valid()) {
        ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
        EXPECT_EQ(future.get().error.code, c.code);  // a broken promise would throw here
        EXPECT_EQ(registry.Size(), 0u);
      }
      if (!failed) break;
    }
    EXPECT_GT(n, 2u);
    EXPECT_LT(n, 1000u);
  }
}

// The owner's tear-down on one thread racing the replies delivered on another, while the caller waits
// on its futures: every request ends once, with its reply or cancelled.
TEST(RegistryMemoryTest, TearDownRacingRepliesEndsEveryFutureOnce) {
  constexpr std::uint16_t kRequests = 32;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    boost::asio::io_context io;
    auto owner = std::make_shared<FakeOwner>(io);
    auto& registry = owner->registries_.registryGetFiles_;
    std::vector<std::future<GETFILESRESPONSE>> futures;
    for (std::uint16_t sequence = 0; sequence < kRequests; ++sequence) futures.push_back(registry.AddFuture(sequence));
    std::thread replies([&] {
      for (std::uint16_t sequence = 0; sequence < kRequests; ++sequence) {
        registry.Post(sequence, GETFILESRESPONSE(std::vector<File>{}));
        io.poll_one();
      }
      io.poll();
    });
    std::thread tear_down([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(25 * (round % 8)));
      owner->Destroy();
    });
    int answered = 0;
    int cancelled = 0;
    for (auto& future : futures) {
      ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
      const int code = future.get().error.code;
      EXPECT_TRUE(code == 0 || code == kErrorCancelled) << code;
      ++(code == 0 ? answered : cancelled);
    }
    replies.join();
    tear_down.join();
    io.poll();  // replies to requests already cancelled find nothing
    EXPECT_EQ(answered + cancelled, kRequests);
    EXPECT_EQ(registry.Size(), 0u);
  }
}

}  // namespace
}  // namespace tavorin::client::registry_tests
