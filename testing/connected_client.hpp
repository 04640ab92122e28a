#pragma once
// The base of the test fixtures that talk to the fake server: a client on its own io threads (see
// ClientLoop), a fake server with the shared test PKI, and the 10 s wait for a reply. Threads: the
// fixture is driven from the test's thread; the client's work and notifications run on the loop's.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "client/connection/quiet_client.hpp"
#include "lockscope/lockscope.hpp"
#include "testing/client_loop.hpp"
#include "testing/fake_server.hpp"

namespace testing_support {

// The value of a reply's future, waiting at most 10 s for it (a test failure when it takes longer).
template <class Future>
auto Get(Future&& future) {
  EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  return future.get();
}

// ClientT is made from (io context, mutex); the mutex carries `mutex_name`.
template <class ClientT = tavorin::client::QuietClient>
class ConnectedClientTest : public ::testing::Test, protected ClientLoop<ClientT> {
 protected:
  explicit ConnectedClientTest(const char* mutex_name, int threads = 2)
      : ClientLoop<ClientT>(threads), mutex_name_(mutex_name) {}
  ~ConnectedClientTest() override { Stop(); }

  // Starts a fake server with `config` and the shared test certificate, and a fresh client that trusts
  // it (not connected yet). A client and server started before are stopped first.
  void StartServer(FakeServerConfig config = {}) {
    Stop();
    config.certFile = SharedTestPki().certFile;
    config.keyFile = SharedTestPki().keyFile;
    server_ = std::make_unique<FakeServer>(std::move(config));
    ASSERT_EQ(server_->Start(), "");
    ASSERT_EQ(NewClient(), tavorin::client::Error());
  }

  // A fresh client that trusts the test CA, on a mutex of its own; returns ConfigureTls' result.
  tavorin::client::Error NewClient() { return this->MakeClient(std::make_shared<lockscope::Mutex>(mutex_name_)); }

  // Connects to the server and returns the completion's code (waits at most 10 s).
  boost::system::error_code Connect(const std::string& host = "127.0.0.1", bool tls = true) {
    return this->ConnectTo(server_->Port(), host, tls);
  }

  // StartServer, then a connection that must succeed.
  void Start(FakeServerConfig config = {}) {
    StartServer(std::move(config));
    if (HasFatalFailure()) return;
    ASSERT_FALSE(Connect());
  }

  // Releases the client, then stops the server.
  void Stop() {
    this->ReleaseClient();
    if (server_) server_->Stop();
    server_.reset();
  }

  std::unique_ptr<FakeServer> server_;

 private:
  const char* mutex_name_;
};

}  // namespace testing_support
