// Whole runs of the program (built without the sanitizers) whose MD5 digests cannot be made: OpenSSL's
// allocations failing inside them in turn (testing/failing_malloc.c), or MD5 withheld from OpenSSL's
// providers (testing/withheld_digest.c). The authentication and the answer to an HTTP proxy's Digest
// challenge end with their step's line, its exit code and the reason, and neither the server nor the
// proxy ever receives a credential made from a digest that failed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tavorincli/chain.hpp"
#include "tavorincli/tests/sample_server.hpp"
#include "tavorincli/tests/sample_texts.hpp"
#include "testing/failing_malloc_run.hpp"
#include "testing/fake_server.hpp"
#include "testing/program_run.hpp"
#include "testing/proxy_fake.hpp"

namespace {

using testing_support::FakeServer;
using testing_support::ScriptedPeer;

constexpr const char* kEnd = "\r\n\r\n";

// A proxy that challenges the first CONNECT for Digest and refuses the second, which would carry the
// answer: enough to see whether an answer was sent.
std::unique_ptr<ScriptedPeer> DigestProxy() {
  const std::string challenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=\"r\", nonce=\"n\", "
      "qop=\"auth\"\r\nContent-Length: 0\r\n\r\n";
  return std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Script>{
      {testing_support::ReadUntil(kEnd), testing_support::Write(challenge), testing_support::ReadUntil(kEnd),
       testing_support::Write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")}});
}

// The program's arguments for --getfiles from the server, through `proxy` when given. As in the sweeps,
// TAVORINCLI_SWEEP_PROGRAM in the environment names another build of the program.
std::vector<std::string> Arguments(const FakeServer& server, const ScriptedPeer* proxy) {
  const char* other = std::getenv("TAVORINCLI_SWEEP_PROGRAM");
  std::vector<std::string> argv = {
      other != nullptr ? other : TAVORINCLI_PLAIN_PATH, "--port",    std::to_string(server.Port()), "--cafile",
      testing_support::SharedTestPki().caFile,          "--getfiles"};
  if (proxy != nullptr) {
    argv.insert(argv.end(), {"--proxytype", "HTTP", "--proxyhostname", "127.0.0.1", "--proxyport",
                             std::to_string(proxy->Port()), "--proxyusername", "u", "--proxypassword", "p"});
  }
  return argv;
}

testing_support::ProgramLimits Limits() {
  testing_support::ProgramLimits limits;
  limits.limit = std::chrono::milliseconds(30000);
  return limits;
}

// The way a digest fails, and how the step that needed it ends: the authentication, or the connect
// through the proxy.
struct Way {
  const char* name;
  bool through_proxy;
  std::string line;
  int code;
};

// Every allocation inside the program's MD5 digests fails in turn, until a run gets through them all:
// each failing run ends with its step's line and "std::bad_alloc", and no credential leaves.
TEST(DigestFailure, EveryAllocationInsideTheDigestsFailsInTurn) {
  const Way ways[] = {
      {"authentication", false, "Failed to authenticate: std::bad_alloc", cli::kExitAuthenticateFailed},
      {"proxy's Digest challenge", true, "Failed to connect: std::bad_alloc", cli::kExitConnectFailed},
  };
  FakeServer server(cli_test::SampleServerConfig());
  ASSERT_EQ(server.Start(), "");
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::size_t nth = 1;
    for (; nth < 200 && !HasFailure(); ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth) + " inside the digests");
      const auto proxy = way.through_proxy ? DigestProxy() : nullptr;
      const int authentications = server.Authentications();
      const auto run = testing_support::RunWithFailingMalloc(FAILING_MALLOC_PATH, Arguments(server, proxy.get()),
                                                             {nth, false, true}, Limits());
      const std::string sent = proxy ? proxy->Received(0) : std::string();
      if (!run.failed) {
        // Past every allocation of the digests: the credential goes out.
        if (way.through_proxy) {
          EXPECT_EQ(run.run.out, "Failed to connect\n");
          EXPECT_NE(sent.find("\r\nProxy-Authorization: Digest "), std::string::npos) << sent;
        } else {
          EXPECT_EQ(run.run.out, std::string(cli_test::kSampleFilesText) + "\n");
          EXPECT_EQ(server.Authentications(), authentications + 1);
        }
        break;
      }
      EXPECT_EQ(run.run.out, way.line + "\n");
      EXPECT_EQ(run.run.exitCode, way.code);
      EXPECT_EQ(server.Authentications(), authentications);
      EXPECT_EQ(sent.find("Proxy-Authorization"), std::string::npos) << sent;
    }
    if (HasFailure()) break;
    EXPECT_GT(nth, 1u) << "no allocation inside the digests";
    EXPECT_LT(nth, 200u) << "no run got through the digests";
  }
}

// Where OpenSSL offers no MD5, no key and no Digest answer can be made: the step ends with the reason,
// and nothing in their place is sent.
TEST(DigestFailure, WithoutMd5NoCredentialIsSent) {
  const Way ways[] = {
      {"authentication", false, "Failed to authenticate: MD5 is not available from OpenSSL's providers",
       cli::kExitAuthenticateFailed},
      {"proxy's Digest challenge", true, "Failed to connect: MD5 is not available from OpenSSL's providers",
       cli::kExitConnectFailed},
  };
  FakeServer server(cli_test::SampleServerConfig());
  ASSERT_EQ(server.Start(), "");
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const auto proxy = way.through_proxy ? DigestProxy() : nullptr;
    std::vector<std::string> command = {"/usr/bin/env", std::string("LD_PRELOAD=") + WITHHELD_DIGEST_PATH,
                                        "WITHHELD_DIGEST=MD5"};
    const auto argv = Arguments(server, proxy.get());
    command.insert(command.end(), argv.begin(), argv.end());
    const auto run = testing_support::RunProgram(command, Limits());
    EXPECT_EQ(run.out, way.line + "\n");
    EXPECT_EQ(run.exitCode, way.code);
    EXPECT_EQ(server.Authentications(), 0);
    if (proxy) {
      const std::string sent = proxy->Received(0);
      EXPECT_EQ(sent.rfind("CONNECT ", 0), 0u) << sent;
      EXPECT_EQ(sent.find("Proxy-Authorization"), std::string::npos) << sent;
    }
  }
}

}  // namespace
