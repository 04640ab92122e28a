// The command chain in process against the fake server: what it keeps of the user's credentials.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "tavorincli/chain.hpp"
#include "tavorincli/connection.hpp"
#include "testing/client_loop.hpp"
#include "testing/fake_server.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::Reaction;

class ChainLoop : public testing_support::ClientLoop<cli::Connection> {
 public:
  std::shared_ptr<cli::Connection> Client() const { return client_; }
};

// Once the authentication request is out, the command's steps run without the user name and password:
// the chain's copy is wiped while the command's own request still waits for its reply.
TEST(Chain, CredentialsAreWipedOnceTheAuthenticationIsSent) {
  FakeServerConfig config;
  config.certFile = testing_support::SharedTestPki().certFile;
  config.keyFile = testing_support::SharedTestPki().keyFile;
  config.addFileReaction = Reaction::Silence;  // the chain stops at the command's request
  FakeServer server(config);
  ASSERT_EQ(server.Start(), "");
  ChainLoop loop;
  ASSERT_EQ(loop.MakeClient(), tavorin::client::Error());

  auto credentials = std::make_shared<cli::Credentials>("admin", "kumquats");
  std::promise<cli::Outcome> result;
  cli::ChainParameters parameters;
  parameters.command = cli::kAddFile;
  parameters.path = "/mnt/f";
  parameters.numChunks = 1;
  cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", server.Port(), parameters, credentials, &result);
  for (int i = 0; i < 1000 && server.AddFileRequests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.AddFileRequests().size(), 1u) << "the chain did not reach its command";
  EXPECT_EQ(server.SuccessfulAuthentications(), 1);
  EXPECT_EQ(credentials->username, "");
  EXPECT_EQ(credentials->password, "");

  loop.ReleaseClient();  // the add-file request is cancelled
  auto outcome = result.get_future().get();
  EXPECT_EQ(outcome.text, "Failed to add file: Operation cancelled");
  EXPECT_EQ(outcome.exitCode, cli::kExitCommandFailed);
}

// A chain that ends before the authentication wipes them too.
TEST(Chain, CredentialsAreWipedWhenTheConnectFails) {
  ChainLoop loop;
  ASSERT_EQ(loop.MakeClient(), tavorin::client::Error());
  auto credentials = std::make_shared<cli::Credentials>("admin", "a password longer than the inline buffer");
  std::promise<cli::Outcome> result;
  // Port 1 on loopback: nothing listens there.
  cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", 1, cli::ChainParameters(), credentials, &result);
  EXPECT_EQ(result.get_future().get().exitCode, cli::kExitConnectFailed);
  EXPECT_EQ(credentials->username, "");
  EXPECT_EQ(credentials->password, "");
}

}  // namespace
