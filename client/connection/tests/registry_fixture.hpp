#pragma once
// The fixture of the registry tests: an owner that stands in for the server client, on an io context
// that the test drives from its own thread.
#include <chrono>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "client/connection/registries.hpp"

namespace tavorin::client::registry_tests {

using namespace std::chrono_literals;

// Stands in for the server client: one io_context driven by the test, the registries, and a tear-down
// that cancels them the way the client does. Reply time-outs are scaled so that no test waits seconds.
class FakeOwner : public RegistryOwner, public std::enable_shared_from_this<FakeOwner> {
 public:
  explicit FakeOwner(boost::asio::io_context& io, std::shared_ptr<lockscope::Mutex> mutex = {})
      : io_(io), registries_(*this, std::move(mutex)) {}
  ~FakeOwner() { Destroy(); }

  boost::asio::any_io_executor GetExecutor() override { return io_.get_executor(); }
  std::weak_ptr<RegistryOwner> GetWeakOwner() override { return weak_from_this(); }
  void Destroy() override {
    std::lock_guard lock(registries_.GetMutex());
    ++destroys_;
    registries_.CancelAll();
  }
  std::chrono::nanoseconds ReplyTimeout(std::int32_t seconds) const override { return perSecond_ * seconds; }

  boost::asio::io_context& io_;
  ClientRegistries registries_;
  int destroys_ = 0;
  std::chrono::nanoseconds perSecond_ = 1h;  // effectively never, unless a test shortens it
};

struct Outcome {
  int calls = 0;
  Error error;
  std::chrono::nanoseconds elapsed{-1};
};

template <class X>
ResponseCallback<X> Record(Outcome& outcome) {
  return [&outcome](std::chrono::nanoseconds elapsed, const X& response) {
    ++outcome.calls;
    outcome.error = response.error;
    outcome.elapsed = elapsed;
  };
}

class RegistryTest : public ::testing::Test {
 protected:
  boost::asio::io_context io_;
  // Keeps poll() usable after the io_context ran out of handlers.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  std::shared_ptr<FakeOwner> owner_ = std::make_shared<FakeOwner>(io_);
  ClientRegistries& regs() { return owner_->registries_; }
};

}  // namespace tavorin::client::registry_tests
