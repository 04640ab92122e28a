#pragma once
// Helpers for the tests of the ONVIF service clients (event, device): the three call styles as one
// parameter, and the offline schema check of request bodies.
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/client.hpp"
#include "onvif/tests/test_client.hpp"

namespace onvif_test {

enum class Style { kFuture, kCallback, kFire };

inline std::string StyleName(const ::testing::TestParamInfo<Style>& info) {
  switch (info.param) {
    case Style::kFuture:
      return "Future";
    case Style::kCallback:
      return "Callback";
    case Style::kFire:
      return "FireAndForget";
  }
  return "Unknown";
}

// Issues one operation in `style` and waits for its response (none for fire and forget). `future`
// returns the operation's future; `callback` takes the callback and returns the connection.
template <class R, class FutureCall, class CallbackCall, class FireCall>
std::optional<R> Issue(Style style, FutureCall future, CallbackCall callback, FireCall fire,
                       std::chrono::seconds limit = std::chrono::seconds(20)) {
  switch (style) {
    case Style::kFuture: {
      std::future<R> pending = future();
      if (pending.wait_for(limit) != std::future_status::ready) return std::nullopt;
      return pending.get();
    }
    case Style::kCallback: {
      auto promise = std::make_shared<std::promise<R>>();
      auto calls = std::make_shared<std::atomic<int>>(0);
      callback([promise, calls](const R& response) {
        if (calls->fetch_add(1) == 0) promise->set_value(response);
      });
      std::future<R> pending = promise->get_future();
      if (pending.wait_for(limit) != std::future_status::ready) return std::nullopt;
      return pending.get();
    }
    case Style::kFire:
      fire();
      return std::nullopt;
  }
  return std::nullopt;
}

// The three call styles of `client->Name(args...)`, for Issue<NameResponse>.
#define ONVIF_TEST_STYLES(client, Name, ...)                                                        \
  [&] { return (client)->Name##Future(__VA_ARGS__); },                                              \
      [&](auto callback) { return (client)->Name##Callback(__VA_ARGS__ __VA_OPT__(, ) callback); }, \
      [&] { (client)->Name(__VA_ARGS__); }

// Runs validate-body.sh on every envelope, several at a time; one entry per envelope, "" when valid.
inline std::vector<std::string> ValidateEnvelopes(const std::vector<std::string>& envelopes) {
  std::vector<std::string> verdicts(envelopes.size());
  std::vector<std::thread> workers;
  const std::size_t width = 6;
  for (std::size_t w = 0; w < width; ++w) {
    workers.emplace_back([&, w] {
      for (std::size_t i = w; i < envelopes.size(); i += width) {
        const std::string path = WriteTempFile(envelopes[i]);
        int status = 0;
        const std::string output = RunCommand("'" + ValidatorPath() + "' '" + path + "' 2>&1", status);
        std::filesystem::remove(path);
        verdicts[i] = status == 0 ? std::string() : output;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  return verdicts;
}

}  // namespace onvif_test
