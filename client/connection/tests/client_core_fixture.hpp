#pragma once
// The fixture of the client core's tests: a client that records what it is told, on two io threads,
// and the fake server it talks to. Threads: see testing/connected_client.hpp.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/connection/quiet_client.hpp"
#include "testing/connected_client.hpp"

namespace tavorin::client::core_tests {

using namespace std::chrono_literals;

class TestClient : public QuietClient {
 public:
  using QuietClient::QuietClient;
  void Notified(std::string_view name) override {
    notified.emplace_back(name);
    ++notifications;
  }
  void OnDisconnected() override { ++disconnects; }
  void OnFrame(std::uint16_t type, std::uint32_t size) override { frames.emplace_back(type, size); }
  // Remembers each announced state; a requester must find it announced before its own reply.
  void Subscribed(const SUBSCRIBERESPONSE& response) override {
    subscribed.push_back(response);
    ++subscribed_count;
  }
  using Client::Registries;
  using Client::RequestMemoryHolds;
  std::chrono::nanoseconds ReplyTimeout(std::int32_t seconds) const override {
    return short_timeouts ? std::chrono::nanoseconds(200ms) : Client::ReplyTimeout(seconds);
  }
  std::chrono::nanoseconds HandshakeTimeout() const override {
    return short_timeouts ? std::chrono::nanoseconds(200ms) : Client::HandshakeTimeout();
  }
  std::atomic<bool> short_timeouts{false};
  std::atomic<int> disconnects{0};
  std::atomic<int> notifications{0};
  std::atomic<int> subscribed_count{0};
  std::vector<SUBSCRIBERESPONSE> subscribed;  // written under the client mutex
  std::vector<std::string> notified;          // written under the client mutex, read after the replies
  std::vector<std::pair<std::uint16_t, std::uint32_t>> frames;
};

// A handle that never referred to a block (as opposed to one whose request has completed since).
inline bool IsEmptyHandle(const std::weak_ptr<ConnectionBlock>& handle) {
  const std::weak_ptr<ConnectionBlock> empty;
  return !handle.owner_before(empty) && !empty.owner_before(handle);
}

// A client on two io threads and the fake server it talks to.
class ClientCore : public testing_support::ConnectedClientTest<TestClient> {
 protected:
  ClientCore() : ConnectedClientTest("TestClient") {}
};

}  // namespace tavorin::client::core_tests
