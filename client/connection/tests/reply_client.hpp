#pragma once
// A client whose dispatcher the reply tests call directly, as the receive loop would, and the rows of
// those tests: a reply body as flatc's JSON text for its root table (written by flatc through the
// schema, never by the maps that read it) and the response as a line of text in the format of
// testing/recording_client.hpp. Threads: one test thread.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include "client/connection/quiet_client.hpp"
#include "client/requests/message_type.hpp"
#include "testing/flatc_bodies.hpp"
#include "testing/recording_client.hpp"

namespace tavorin::client {

// `value` in the line format.
template <class T>
std::string Text(const T& value) {
  std::ostringstream out;
  testing_support::recording_detail::Write(out, value);
  return out.str();
}

class ReplyClient : public QuietClient {
 public:
  ReplyClient(boost::asio::io_context& io, std::shared_ptr<lockscope::Mutex> mutex)
      : QuietClient(io, mutex), mutex_(std::move(mutex)) {}

  using QuietClient::Registries;

  // Completes a request waiting in `registry` with a reply of `type` carrying `body`, and returns
  // `line_of(response)`. The body lies 12 bytes past an 8-byte boundary, where the receive buffer puts
  // it behind its header.
  template <class Registry, class LineOf>
  std::string Reply(Registry& registry, std::uint16_t type, const std::string& body, LineOf line_of) {
    std::vector<std::uint64_t> storage(body.size() / 8 + 3);
    auto* at = reinterpret_cast<std::uint8_t*>(storage.data()) + 12;
    std::copy(body.begin(), body.end(), at);
    const std::lock_guard<lockscope::Mutex> lock(*mutex_);
    const auto sequence = Registries().NextSequence();
    auto future = registry.AddFuture(sequence);
    HandleMessage(false, false, type, sequence, body.empty() ? nullptr : at, body.size());
    if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return "not completed";
    return line_of(future.get());
  }

 private:
  std::shared_ptr<lockscope::Mutex> mutex_;
};

struct ReplyRow {
  MessageType type;
  const char* table;  // the reply's root table
  const char* json;   // the body, as flatc's JSON text
  const char* line;   // the response the request completes with
};

// A reply client on an io context that never runs (the replies complete futures directly).
class ReplyTest : public ::testing::Test {
 protected:
  ReplyTest() : client_(std::make_shared<ReplyClient>(io_, std::make_shared<lockscope::Mutex>("ReplyClient"))) {}
  ~ReplyTest() override { client_->Destroy(); }

  // The line of the response that a reply of `type` with `body` completes its request with.
  virtual std::string Reply(std::uint16_t type, const std::string& body) = 0;

  void ExpectLines(std::span<const ReplyRow> rows) {
    std::vector<testing_support::JsonBody> json;
    for (const auto& row : rows) json.push_back({row.table, row.json});
    std::string error;
    const auto bodies = testing_support::FlatcBodies(json, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(bodies.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Reply(static_cast<std::uint16_t>(rows[i].type), bodies[i]), rows[i].line)
          << rows[i].table << " " << rows[i].json;
    }
  }

  boost::asio::io_context io_;
  std::shared_ptr<ReplyClient> client_;
};

}  // namespace tavorin::client
