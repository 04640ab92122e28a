// The command chain in process against the fake server: what it keeps of the user's credentials, and
// how it ends when its output fails or a step throws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "tavorincli/chain.hpp"
#include "tavorincli/connection.hpp"
#include "tavorincli/tests/sample_server.hpp"
#include "tavorincli/tests/sample_texts.hpp"
#include "testing/client_loop.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_random.hpp"
#include "testing/fake_server.hpp"
#include "testing/proxy_fake.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::Reaction;

template <class ConnectionT = cli::Connection>
class ChainLoop : public testing_support::ClientLoop<ConnectionT> {
 public:
  std::shared_ptr<cli::Connection> Client() const { return this->client_; }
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
  std::ostringstream out;
  cli::ChainParameters parameters;
  parameters.command = cli::kAddFile;
  parameters.path = "/mnt/f";
  parameters.numChunks = 1;
  cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", server.Port(), parameters, credentials,
                {&out, &result});
  for (int i = 0; i < 1000 && server.AddFileRequests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.AddFileRequests().size(), 1u) << "the chain did not reach its command";
  EXPECT_EQ(server.SuccessfulAuthentications(), 1);
  EXPECT_EQ(credentials->username, "");
  EXPECT_EQ(credentials->password, "");

  loop.ReleaseClient();  // the add-file request is cancelled
  auto outcome = result.get_future().get();
  EXPECT_EQ(outcome.text, "Failed to add file: Operation cancelled");
  EXPECT_EQ(outcome.exitCode, cli::kExitCommandFailed);
  EXPECT_EQ(out.str(), "Failed to add file: Operation cancelled\n");
}

// A chain that ends before the authentication wipes them too.
TEST(Chain, CredentialsAreWipedWhenTheConnectFails) {
  ChainLoop loop;
  ASSERT_EQ(loop.MakeClient(), tavorin::client::Error());
  auto credentials = std::make_shared<cli::Credentials>("admin", "a password longer than the inline buffer");
  std::promise<cli::Outcome> result;
  std::ostringstream out;
  // Port 1 on loopback: nothing listens there.
  cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", 1, cli::ChainParameters(), credentials,
                {&out, &result});
  EXPECT_EQ(result.get_future().get().exitCode, cli::kExitConnectFailed);
  EXPECT_EQ(credentials->username, "");
  EXPECT_EQ(credentials->password, "");
}

// An output that collects what is written and misbehaves once `from` bytes are in: its writes fail from
// then on (a full disk), or its next write throws, or arms an allocation failure on the writing thread
// (the `nth` allocation after it fails). Room for the text is made beforehand, so that collecting it
// allocates nothing.
class FaultyOutput : public std::streambuf {
 public:
  enum class Fault { kFail, kThrow, kAllocation };
  FaultyOutput(Fault fault, std::size_t from, std::size_t nth = 0) : fault_(fault), from_(from), nth_(nth) {
    text_.reserve(std::size_t{1} << 20);
  }
  const std::string& Text() const { return text_; }
  Fault GetFault() const { return fault_; }

 protected:
  int_type overflow(int_type c) override {
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (text_.size() + static_cast<std::size_t>(size) > from_ && !faulted_) {
      faulted_ = true;
      if (fault_ == Fault::kThrow) throw std::runtime_error("disk on fire");
      if (fault_ == Fault::kAllocation) {
        static thread_local std::optional<failing_new::Armed> armed;
        armed.emplace();
        failing_new::FailNth(nth_);
      }
    }
    if (faulted_ && fault_ == Fault::kFail) return 0;
    text_.append(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  Fault fault_;
  std::size_t from_;
  std::size_t nth_;
  bool faulted_ = false;
  std::string text_;
};

// A failure line that the output does not take goes to the errors stream, with its own exit code.
TEST(Chain, AFailureLineTheOutputRefusesGoesToTheErrors) {
  ChainLoop loop;
  ASSERT_EQ(loop.MakeClient(), tavorin::client::Error());
  FaultyOutput output(FaultyOutput::Fault::kFail, 0);
  std::ostream out(&output);
  std::ostringstream errors;
  std::promise<cli::Outcome> result;
  // Port 1 on loopback: nothing listens there.
  cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", 1, cli::ChainParameters(),
                std::make_shared<cli::Credentials>(), {&out, &result, &errors});
  const auto outcome = result.get_future().get();
  EXPECT_EQ(outcome.exitCode, cli::kExitConnectFailed);
  EXPECT_EQ(outcome.text, "Failed to connect");
  EXPECT_EQ(output.Text(), "");
  EXPECT_EQ(errors.str(), "Failed to connect\n");
}

struct Ended {
  cli::Outcome outcome;
  std::string text;
  std::string errors;
};

// Runs `command` against a fake server with the sample lists, writing to `output`; the run must end
// within 30 s. The stream passes on what the output throws; a write that fails only marks it bad, as
// with the standard output.
std::optional<Ended> RunCommand(cli::Command command, FaultyOutput& output) {
  FakeServer server(cli_test::SampleServerConfig());
  if (server.Start() != "") return std::nullopt;
  std::promise<cli::Outcome> result;  // outlives the loop, which ends every request
  std::ostream out(&output);
  std::ostringstream errors;
  if (output.GetFault() == FaultyOutput::Fault::kThrow) out.exceptions(std::ios::badbit);
  ChainLoop loop;
  if (loop.MakeClient() != tavorin::client::Error()) return std::nullopt;
  cli::ChainParameters parameters;
  parameters.command = command;
  cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", server.Port(), parameters,
                std::make_shared<cli::Credentials>("admin", "kumquats"), {&out, &result, &errors});
  auto future = result.get_future();
  if (future.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "the run did not end; written so far: " << output.Text();
    return std::nullopt;
  }
  loop.ReleaseClient();
  return Ended{future.get(), output.Text(), errors.str()};
}

// A step that throws ends the run with its failure and the reason, on a line after what the listing
// had written; an output that stops taking text turns a success into a failure, told on the errors
// stream, and a failure line it does not take goes there.
TEST(Chain, AFailingOutputOrAThrowingStepEndsTheRun) {
  const std::string files(cli_test::kSampleFilesText);
  struct Case {
    cli::Command command;
    FaultyOutput::Fault fault;
    std::size_t from;
    std::string text;
    std::string written;
    int code;
    std::string errors = "";
  };
  const std::string write_failed = "Failed to write the output\n";
  const Case cases[] = {
      {cli::kGetFiles, FaultyOutput::Fault::kThrow, 34, "Failed to get files: disk on fire",
       files.substr(0, 34) + "\nFailed to get files: disk on fire\n", cli::kExitCommandFailed},
      {cli::kGetRecordings, FaultyOutput::Fault::kThrow, 0, "Failed to get recordings: disk on fire",
       "\nFailed to get recordings: disk on fire\n", cli::kExitCommandFailed},
      {cli::kGetFiles, FaultyOutput::Fault::kFail, 34, "Failed to write the output", files.substr(0, 34),
       cli::kExitCommandFailed, write_failed},
      {cli::kGetFiles, FaultyOutput::Fault::kFail, files.size(), "Failed to write the output", files,
       cli::kExitCommandFailed, write_failed},
      {cli::kAddFile, FaultyOutput::Fault::kThrow, 0, "Failed to write the output", "", cli::kExitCommandFailed,
       write_failed},
      {cli::kAddFile, FaultyOutput::Fault::kFail, 0, "Failed to write the output", "", cli::kExitCommandFailed,
       write_failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " from byte " + std::to_string(c.from));
    FaultyOutput output(c.fault, c.from);
    const auto ended = RunCommand(c.command, output);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->outcome.text, c.text);
    EXPECT_EQ(ended->outcome.exitCode, c.code);
    EXPECT_EQ(ended->text, c.written);
    EXPECT_EQ(ended->errors, c.errors);
  }
}

// Every allocation of the recordings listing in turn fails: the run ends with the failure after the
// text written so far, until none is left to fail and the whole listing is written.
TEST(Chain, AnAllocationFailureInTheListingEndsTheRun) {
  const std::string listing(cli_test::kSampleRecordingsText);
  const std::string failure = "\nFailed to get recordings: std::bad_alloc\n";
  std::size_t failed = 0;
  for (std::size_t nth = 1; nth < 20; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    FaultyOutput output(FaultyOutput::Fault::kAllocation, 0, nth);
    const auto ended = RunCommand(cli::kGetRecordings, output);
    ASSERT_TRUE(ended);
    if (ended->outcome.exitCode == cli::kExitSuccess) {
      EXPECT_EQ(ended->text, listing + "\n");
      break;
    }
    ++failed;
    EXPECT_EQ(ended->outcome.exitCode, cli::kExitCommandFailed);
    EXPECT_EQ(ended->outcome.text, failure.substr(1, failure.size() - 2));
    ASSERT_GE(ended->text.size(), failure.size());
    const std::size_t listed = ended->text.size() - failure.size();
    EXPECT_EQ(ended->text.substr(listed), failure);
    EXPECT_EQ(ended->text.substr(0, listed), listing.substr(0, listed));
  }
  EXPECT_GT(failed, 0u) << "no allocation of the listing failed";
}

// A connection that makes the random generator fail once it is connected: the TLS handshake has had its
// random bytes, and the chain's next need of them fails.
class FailingRandomOnceConnected : public cli::Connection {
 public:
  FailingRandomOnceConnected(boost::asio::io_context& io_context, testing_support::FailingRandom& random)
      : Connection(io_context), random_(random) {}

  std::weak_ptr<sock::ConnectionBlock> Connect(const sock::ProxyParams& proxy, const std::string& host,
                                               std::uint16_t port, bool tls, ConnectCompletion completion) override {
    return Connection::Connect(proxy, host, port, tls,
                               [this, completion = std::move(completion)](const boost::system::error_code& error) {
                                 if (!error) random_.Fail();
                                 completion(error);
                               });
  }

 private:
  testing_support::FailingRandom& random_;
};

// A random generator that gives no bytes ends the step that needed them with its reason, and nothing
// predictable goes out in their place: the client nonce of the authentication, and the client nonce of
// an HTTP proxy's Digest challenge (whose reason is a code, without OpenSSL's text).
TEST(Chain, ARandomGeneratorWithoutBytesEndsTheStepThatNeedsThem) {
  {
    testing_support::FailingRandom random;
    FakeServer server(cli_test::SampleServerConfig());
    ASSERT_EQ(server.Start(), "");
    ChainLoop<FailingRandomOnceConnected> loop;
    ASSERT_EQ(loop.MakeClient(random), tavorin::client::Error());
    std::promise<cli::Outcome> result;
    std::ostringstream out;
    cli::RunChain(loop.Client(), sock::ProxyParams(), "127.0.0.1", server.Port(), cli::ChainParameters(),
                  std::make_shared<cli::Credentials>("admin", "kumquats"), {&out, &result});
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    const auto outcome = future.get();
    const std::string line =
        "Failed to retrieve authentication nonce: No random bytes: EVP_RAND_CTX_new: malloc failure";
    EXPECT_EQ(outcome.text, line);
    EXPECT_EQ(outcome.exitCode, cli::kExitNonceFailed);
    EXPECT_EQ(out.str(), line + "\n");
    EXPECT_EQ(server.Authentications(), 0);
  }
  {
    testing_support::FailingRandom random;
    const std::string challenge =
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=\"r\", nonce=\"n\", "
        "qop=\"auth\"\r\nContent-Length: 0\r\n\r\n";
    testing_support::ScriptedPeer proxy({{testing_support::ReadUntil("\r\n\r\n"), testing_support::Write(challenge)}});
    ChainLoop loop;
    ASSERT_EQ(loop.MakeClient(), tavorin::client::Error());
    random.Fail();  // the TLS context has had its bytes
    std::promise<cli::Outcome> result;
    std::ostringstream out;
    const sock::ProxyParams through(sock::PROXYTYPE_HTTP, "127.0.0.1", proxy.Port(), false, "u", "p");
    cli::RunChain(loop.Client(), through, "127.0.0.1", 9, cli::ChainParameters(),
                  std::make_shared<cli::Credentials>("admin", "kumquats"), {&out, &result});
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(future.get().exitCode, cli::kExitConnectFailed);
    EXPECT_EQ(out.str(), "Failed to connect: No random bytes\n");
    EXPECT_EQ(proxy.Received(0).find("Proxy-Authorization"), std::string::npos) << proxy.Received(0);
  }
}

// Once the last line is out, a throw that reaches std::terminate (a library's destructor that throws on
// an I/O thread while it is torn down) leaves the process with that line's exit code; before the last
// line, the handler it replaced runs (the standard library's, which aborts).
TEST(ChainDeathTest, ATerminateAfterTheLastLineKeepsItsExitCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct ThrowsWhenDestroyed {
    ~ThrowsWhenDestroyed() noexcept(false) { throw std::runtime_error("from a destructor"); }
  };
  const auto terminate_on_a_thread = [] { std::thread([] { ThrowsWhenDestroyed throws; }).join(); };
  EXPECT_EXIT(
      {
        cli::ExitWithTheLastLineOnTerminate();
        std::ostringstream out;
        std::ostringstream errors;
        cli::FailedToStart(out, errors, "no threads");
        terminate_on_a_thread();
      },
      ::testing::ExitedWithCode(cli::kExitConnectFailed), "");
  EXPECT_EXIT(
      {
        cli::ExitWithTheLastLineOnTerminate();
        terminate_on_a_thread();
      },
      ::testing::KilledBySignal(SIGABRT), "terminate called after throwing an instance of 'std::runtime_error'");
}

// Before the last line, an allocation that fails where nothing can catch it (a destructor inside Boost.Asio)
// ends the run as its current step ends when it throws: with that step's line and ": std::bad_alloc" on
// standard output, and its exit code. Before the run, that step is the connection.
TEST(ChainDeathTest, AnAllocationFailureThatReachesTerminateEndsTheCurrentStep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct ThrowsWhenDestroyed {
    ~ThrowsWhenDestroyed() noexcept(false) { throw std::bad_alloc(); }
  };
  // The death test's child runs this body again in a process of its own: it takes the parent's file.
  constexpr const char* kWritten = "TAVORINCLI_TERMINATE_LINE_FILE";
  if (std::getenv(kWritten) == nullptr) {
    ::setenv(kWritten, (::testing::TempDir() + "terminate_line_" + std::to_string(::getpid())).c_str(), 1);
  }
  const std::string written = std::getenv(kWritten);
  EXPECT_EXIT(
      {
        if (std::freopen(written.c_str(), "w", stdout) == nullptr) std::_Exit(99);
        cli::ExitWithTheLastLineOnTerminate();
        std::fputs("Partial listing", stdout);  // text of its own still in the buffer goes first
        std::thread([] { ThrowsWhenDestroyed throws; }).join();
      },
      ::testing::ExitedWithCode(cli::kExitConnectFailed), "");
  std::ifstream file(written);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Partial listingFailed to connect: std::bad_alloc\n");
  std::remove(written.c_str());
  ::unsetenv(kWritten);
}

}  // namespace
