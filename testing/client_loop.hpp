#pragma once
// A server client on an io context of its own threads, trusting the shared test CA, for the tests and
// the benchmarks (no test framework here). Threads: create, connect and release from one thread (the
// test's); the client's own work runs on the loop's threads.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "client/connection/client.hpp"
#include "testing/fake_server.hpp"

namespace testing_support {

template <class ClientT>
class ClientLoop {
 public:
  explicit ClientLoop(int threads = 2) : work_(io_.get_executor()) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~ClientLoop() {
    ReleaseClient();
    work_.reset();
    io_.stop();
    for (auto& thread : threads_) thread.join();
  }
  ClientLoop(const ClientLoop&) = delete;
  ClientLoop& operator=(const ClientLoop&) = delete;

  // Makes the client from the io context and `args` and has it trust the shared test CA; returns what
  // ConfigureTls returned. A client made before is released first.
  template <class... Args>
  tavorin::client::Error MakeClient(Args&&... args) {
    ReleaseClient();
    client_ = std::make_shared<ClientT>(io_, std::forward<Args>(args)...);
    tavorin::client::TlsSettings tls;
    tls.trustFile = SharedTestPki().caFile;
    return client_->ConfigureTls(tls);
  }

  // Connects the client without proxy and returns the completion's code, or timed_out when it has not
  // come within `wait`.
  boost::system::error_code ConnectTo(std::uint16_t port, const std::string& host = "127.0.0.1", bool tls = true,
                                      std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    auto done = std::make_shared<std::promise<boost::system::error_code>>();
    client_->Connect(sock::ProxyParams(), host, port, tls,
                     [done](const boost::system::error_code& error) { done->set_value(error); });
    auto future = done->get_future();
    if (future.wait_for(wait) != std::future_status::ready) return boost::asio::error::timed_out;
    return future.get();
  }

  // Destroys the client and lets the handlers still queued on the loop's threads, which hold it, finish
  // (at most 2 s) before anything it talks to goes away.
  void ReleaseClient() {
    if (!client_) return;
    client_->Destroy();
    std::weak_ptr<ClientT> weak = client_;
    client_.reset();
    for (int i = 0; i < 2000 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ClientT& client() { return *client_; }

 protected:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
  std::shared_ptr<ClientT> client_;
};

}  // namespace testing_support
