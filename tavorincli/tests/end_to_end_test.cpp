// The real tavorincli program against the fake server on loopback: directly, through squid (HTTP
// CONNECT with Digest) and through a SOCKS5 proxy. Every command, exit code and failure text.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "tavorincli/chain.hpp"
#include "tavorincli/print.hpp"
#include "tavorincli/tests/sample_server.hpp"
#include "tavorincli/tests/sample_texts.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/fake_server.hpp"
#include "testing/program_run.hpp"
#include "testing/proxy_launchers.hpp"
#include "testing/proxy_process.hpp"
#include "testing/repeated_bodies.hpp"
#include "testing/silent_peer.hpp"

namespace {

using testing_support::FakeServer;
using testing_support::FakeServerConfig;
using testing_support::Reaction;
using testing_support::UpgradeMode;

// Every test takes its CA files from this one shared set: caFile to trust the fake server,
// otherCaFile as an unrelated CA.
const testing_support::TestPki& Pki() { return testing_support::SharedTestPki(); }

// The outcome of one run of the program. The tests compare out and err whole, so a stray extra
// line or a missing final newline makes a test fail.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs tavorincli with `args`; standard output and error are collected, the program is killed after 60 s.
CliRun RunCli(const std::vector<std::string>& args) {
  // The program path comes first, then the caller's arguments unchanged and in order.
  std::vector<std::string> argv = {TAVORINCLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  // No limits are given here, so the run's standard output is collected into run.out for the tests
  // to compare.
  const testing_support::ProgramRun run = testing_support::RunProgram(argv);
  return {run.exitCode, run.out, run.err};
}

// Runs tavorincli with `args` and its standard output on `output` (a full disk, or a pipe whose reader
// closes after 10 bytes); standard error is collected, the program is killed after 60 s.
CliRun RunCliInto(testing_support::ProgramLimits::Output output, const std::vector<std::string>& args) {
  // The same command line as RunCli; only the standard output's destination differs.
  std::vector<std::string> argv = {TAVORINCLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::ProgramLimits limits;
  limits.output = output;
  // Standard output goes to the chosen sink, so callers check only err and the exit code, never
  // out.
  const testing_support::ProgramRun run = testing_support::RunProgram(argv, limits);
  return {run.exitCode, run.out, run.err};
}

// Each direct run begins with the server's port and the test CA, so the certificate check can
// pass; `more` follows. For example, Args(server, {"--getfiles"}) gives --port, the port,
// --cafile, the CA path, --getfiles.
std::vector<std::string> Args(const FakeServer& server, std::vector<std::string> more) {
  std::vector<std::string> args = {"--port", std::to_string(server.Port()), "--cafile", Pki().caFile};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The do/while(false) makes the macro a single statement inside if/else. Binding `run` to a
// reference evaluates it only once, so each use starts the program once. The expected text gets
// the newline that ends every printed line, and standard error must stay empty.
#define EXPECT_RUN(run, text, code)              \
  do {                                           \
    const CliRun& r_ = (run);                    \
    EXPECT_EQ(r_.out, std::string(text) + "\n"); \
    EXPECT_EQ(r_.exitCode, code);                \
    EXPECT_EQ(r_.err, "");                       \
  } while (false)

TEST(TavorincliCommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
    int code;
  };
  // An empty text marks a case whose message comes from the option library, so only its presence
  // is checked, not its wording.
  const Case cases[] = {
      {{}, "Invalid command", cli::kExitUsage},
      {{"--port", "70000", "--getfiles"}, "", cli::kExitUsage},
      {{"--getfiles", "--filldisk"}, "", cli::kExitUsage},
      {{"--bogus"}, "unrecognised option '--bogus'", cli::kExitUsage},
      {{"--addfile", "--numchunks", "2"}, "addfile requires path", cli::kExitInvalidOption},
      {{"--addfile", "--path", "/p"}, "addfile requires filldisk or numchunks", cli::kExitMissingOption},
      {{"--getfiles", "--proxytype", "socks4"}, "Invalid proxy type", cli::kExitInvalidOption},
      {{"--getfiles", "--proxytype", "HTTP"}, "Invalid proxy parameters", cli::kExitMissingOption},
      {{"--getfiles", "--proxytype", "socks5", "--proxyhostname", "127.0.0.1"},
       "Invalid proxy parameters",
       cli::kExitMissingOption},
      {{"--getfiles", "--cafile", "/nonexistent/ca.pem"},
       "Failed to load CA file /nonexistent/ca.pem",
       cli::kExitTrustFile},
  };
  for (const auto& c : cases) {
    // Each case starts a fresh process, and its output is printed when the exit code differs.
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.exitCode, c.code) << run.out;
    if (!c.text.empty()) {
      EXPECT_EQ(run.out, c.text + "\n");
    } else {
      EXPECT_FALSE(run.out.empty());  // the option library's own message
    }
    EXPECT_EQ(run.err, "");
  }
}

TEST(TavorincliCommandLine, HelpWinsOverEverything) {
  // Each of these arguments alone would be a usage error, yet the help text still comes out with
  // exit code 0.
  const CliRun run = RunCli({"--help", "--proxytype", "socks4", "--addfile"});
  EXPECT_EQ(run.exitCode, 0);
  // rfind with position 0 only matches at the start, so this checks that the output begins with
  // the heading.
  EXPECT_EQ(run.out.rfind("Allowed options:\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("--insecure"), std::string::npos);
  // The built-in defaults of the connection options, as the README states them.
  for (const char* shown : {"--address arg (=127.0.0.1)", "--port arg (=9854)", "--username arg (=admin)",
                            "--password arg (=kumquats)", "--chunksize arg (=1048576)", "--automount arg (=true)"}) {
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("Hostname of the Tavorin server"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("camera"), std::string::npos) << run.out;
}

// While the program waits on its peer, the process list shows every argument but the passwords' values,
// in each spelling the option parser takes.
TEST(TavorincliCommandLine, PasswordsLeaveTheProcessList) {
  // The peer never answers, so the program blocks and stays in the process list long enough to be
  // read.
  testing_support::SilentPeer peer;
  const std::string port = std::to_string(peer.Port());
  const std::vector<std::string> direct = {TAVORINCLI_PATH, "--getfiles", "--port", port};
  // One command line treats the peer as the server and the other as an HTTP proxy, so both
  // password paths are covered.
  const std::vector<std::string> proxied = {TAVORINCLI_PATH,   "--getfiles", "--proxytype", "HTTP",
                                            "--proxyhostname", "127.0.0.1",  "--proxyport", port,
                                            "--proxyusername", "u"};
  testing_support::ExpectPasswordsHidden(peer, direct, proxied);
}

class TavorincliDirect : public ::testing::Test {
 protected:
  // An ASSERT inside this void helper only leaves Start, so a test whose server fails to start
  // goes on and then fails on its own expectations.
  void Start(FakeServerConfig config) {
    server_ = std::make_unique<FakeServer>(std::move(config));
    ASSERT_EQ(server_->Start(), "");
  }
  std::unique_ptr<FakeServer> server_;
};

TEST_F(TavorincliDirect, GetFiles) {
  Start(cli_test::SampleServerConfig());
  EXPECT_RUN(RunCli(Args(*server_, {"--getfiles"})), std::string(cli_test::kSampleFilesText), 0);
  // One run of --getfiles authenticates exactly once.
  EXPECT_EQ(server_->SuccessfulAuthentications(), 1);
}

TEST_F(TavorincliDirect, AnAbbreviatedPasswordStillReachesTheServer) {
  auto config = cli_test::SampleServerConfig();
  // The password differs from the built-in default, so the run only succeeds if the value given
  // through the abbreviated option is the one that is sent.
  config.password = "Zebra-42";
  Start(config);
  EXPECT_RUN(RunCli(Args(*server_, {"--getfiles", "--pass=Zebra-42"})), std::string(cli_test::kSampleFilesText), 0);
  EXPECT_EQ(server_->SuccessfulAuthentications(), 1);
}

TEST_F(TavorincliDirect, AnEmptyFileListPrintsAnEmptyLine) {
  auto config = cli_test::SampleServerConfig();
  config.files.clear();
  Start(config);
  // An empty list still prints its line: the output is just "\n" and the exit code is 0.
  EXPECT_RUN(RunCli(Args(*server_, {"--getfiles"})), "", 0);
}

TEST_F(TavorincliDirect, GetRecordingsJoinsFilesAndReceivers) {
  Start(cli_test::SampleServerConfig());
  const std::string expected(cli_test::kSampleRecordingsText);
  EXPECT_RUN(RunCli(Args(*server_, {"--getrecordings"})), expected, 0);
  // These two checks make sure the sample text itself contains a joined path and a receiver URI,
  // so comparing against it really tests the join.
  EXPECT_NE(expected.find("    Path: /mnt/nas/archive.dat"), std::string::npos);
  EXPECT_NE(expected.find("ReceiverMediaURI: rtsp://192.0.2.10/stream1"), std::string::npos);
}

TEST_F(TavorincliDirect, ALargeCompressedRecordingList) {
  auto config = cli_test::SampleServerConfig();
  config.recordings = testing_support::SampleRecordings(3000);
  config.recordingsReaction = Reaction::Compressed;
  Start(config);
  const CliRun run = RunCli(Args(*server_, {"--getrecordings"}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The first three recordings are the sample ones; every one of the 3000 arrives.
  const std::string three(cli_test::kSampleRecordingsText);
  // The output starts with the sample text followed by the blank line that separates it from the
  // fourth recording.
  EXPECT_EQ(run.out.substr(0, three.size() + 2), three + "\n\n");
  std::size_t blocks = 0;
  // Each recording after the first is preceded by a blank line and "Token: ", so 3000 recordings
  // give 2999 separators. ++at moves past each match so the next search cannot find it again.
  for (std::size_t at = 0; (at = run.out.find("\n\nToken: ", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks + 1, 3000u);
  EXPECT_EQ(run.out.back(), '\n');
}

TEST_F(TavorincliDirect, AddFileSendsTheOptions) {
  Start(cli_test::SampleServerConfig());
  // --getfiles is given alongside --addfile, yet only the add's line is printed.
  EXPECT_RUN(
      RunCli(Args(*server_, {"--addfile", "--getfiles", "--path", "/d/f", "--mountpoint", "/d", "--numchunks", "8"})),
      "File added", 0);
  EXPECT_RUN(RunCli(Args(*server_, {"--addfile", "--path", "/d/g", "--filldisk", "false", "--automount", "false",
                                    "--chunksize", "4096"})),
             "File added", 0);
  const auto added = server_->AddFileRequests();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].mountPoint, "/d");
  EXPECT_EQ(added[0].path, "/d/f");
  // The first request gave --numchunks 8 without --chunksize or --automount, so the defaults
  // 1048576 and true apply, and fillDisk stays false.
  EXPECT_EQ(added[0].numChunks, 8u);
  EXPECT_EQ(added[0].chunkSize, 1048576u);
  EXPECT_TRUE(added[0].automount);
  EXPECT_FALSE(added[0].fillDisk);
  EXPECT_EQ(added[1].chunkSize, 4096u);
  EXPECT_FALSE(added[1].automount);
  // The second request gave no --numchunks, only --filldisk false, so no chunk count is stored.
  EXPECT_FALSE(added[1].numChunksStored);
}

TEST_F(TavorincliDirect, FailuresOfTheChain) {
  struct Case {
    const char* name;
    std::function<void(FakeServerConfig&)> change;
    std::vector<std::string> args;
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"upgrade without version header",
       [](auto& c) { c.upgrade = UpgradeMode::NoVersionHeader; },
       {"--getfiles"},
       "Failed to connect",
       cli::kExitConnectFailed},
      {"upgrade refused",
       [](auto& c) { c.upgrade = UpgradeMode::WrongStatus; },
       {"--getfiles"},
       "Failed to connect",
       cli::kExitConnectFailed},
      {"server hangs up",
       [](auto& c) { c.upgrade = UpgradeMode::Disconnect; },
       {"--getfiles"},
       "Failed to connect",
       cli::kExitConnectFailed},
      {"nonce error",
       [](auto& c) { c.nonceReaction = Reaction::ErrorFrame; },
       {"--getfiles"},
       "Failed to retrieve authentication nonce",
       cli::kExitNonceFailed},
      {"nonce missing",
       [](auto& c) { c.nonceReaction = Reaction::EmptyBody; },
       {"--getfiles"},
       "Failed to retrieve authentication nonce",
       cli::kExitNonceFailed},
      {"nonce then disconnect",
       [](auto& c) { c.nonceReaction = Reaction::Disconnect; },
       {"--getfiles"},
       "Failed to retrieve authentication nonce",
       cli::kExitNonceFailed},
      {"wrong password",
       [](auto&) {},
       {"--getfiles", "--password", "wrong"},
       "Failed to authenticate",
       cli::kExitAuthenticateFailed},
      {"authenticate refused",
       [](auto& c) { c.authenticateReaction = Reaction::ErrorFrame; },
       {"--getfiles"},
       "Failed to authenticate",
       cli::kExitAuthenticateFailed},
      {"add file refused",
       [](auto& c) { c.addFileReaction = Reaction::ErrorFrame; },
       {"--addfile", "--path", "/x", "--filldisk", "1"},
       "Failed to add file: Refused by the test server",
       cli::kExitCommandFailed},
      {"files refused",
       [](auto& c) { c.filesReaction = Reaction::ErrorFrame; },
       {"--getfiles"},
       "Failed to get files",
       cli::kExitCommandFailed},
      {"files corrupt",
       [](auto& c) { c.filesReaction = Reaction::BadCompressed; },
       {"--getfiles"},
       "Failed to get files",
       cli::kExitCommandFailed},
      {"files garbage",
       [](auto& c) { c.filesReaction = Reaction::GarbageBody; },
       {"--getfiles"},
       "Failed to get files",
       cli::kExitCommandFailed},
      {"files for recordings refused",
       [](auto& c) { c.filesReaction = Reaction::ErrorFrame; },
       {"--getrecordings"},
       "Failed to retrieve files",
       cli::kExitCommandFailed},
      {"receivers refused",
       [](auto& c) { c.receiversReaction = Reaction::ErrorFrame; },
       {"--getrecordings"},
       "Failed to retrieve files",
       cli::kExitCommandFailed},
      {"recordings refused",
       [](auto& c) { c.recordingsReaction = Reaction::ErrorFrame; },
       {"--getrecordings"},
       "Failed to get recordings",
       cli::kExitCommandFailed},
      {"recordings then disconnect",
       [](auto& c) { c.recordingsReaction = Reaction::Disconnect; },
       {"--getrecordings"},
       "Failed to get recordings",
       cli::kExitCommandFailed},
  };
  // Each case starts its own server from the sample configuration with one change, so no reaction
  // carries over into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = cli_test::SampleServerConfig();
    c.change(config);
    FakeServer server(config);
    ASSERT_EQ(server.Start(), "");
    EXPECT_RUN(RunCli(Args(server, c.args)), c.text, c.code);
  }
}

TEST_F(TavorincliDirect, TheServerCertificateIsVerified) {
  Start(cli_test::SampleServerConfig());
  const std::string port = std::to_string(server_->Port());
  // Not trusted by the system store, nor by an unrelated CA.
  EXPECT_RUN(RunCli({"--port", port, "--getfiles"}), "Failed to connect", cli::kExitConnectFailed);
  EXPECT_RUN(RunCli({"--port", port, "--cafile", Pki().otherCaFile, "--getfiles"}), "Failed to connect",
             cli::kExitConnectFailed);
  // The certificate names localhost and 127.0.0.1, so both host forms pass.
  EXPECT_RUN(RunCli({"--address", "localhost", "--port", port, "--cafile", Pki().caFile, "--getfiles"}),
             std::string(cli_test::kSampleFilesText), 0);
  // --insecure with no CA file still succeeds, so verification is skipped rather than satisfied.
  EXPECT_RUN(RunCli({"--port", port, "--insecure", "--getfiles"}), std::string(cli_test::kSampleFilesText), 0);
}

// An output that cannot take the text ends the run with exit code 7 and the message on standard error,
// not with a signal; a failure line that it cannot take goes there too, with its own exit code.
TEST_F(TavorincliDirect, AnOutputThatFailsIsReportedOnStandardError) {
  auto config = cli_test::SampleServerConfig();
  // The output grows far past a pipe's buffer, so the reader that closes after 10 bytes makes a
  // write fail.
  config.recordings = testing_support::SampleRecordings(3000);  // far more than a pipe holds
  Start(config);
  const std::string port = std::to_string(server_->Port());
  struct Case {
    const char* name;
    testing_support::ProgramLimits::Output output;
    std::vector<std::string> args;
    std::string err;
    int code;
  };
  const Case cases[] = {
      {"a pipe whose reader closed", testing_support::ProgramLimits::Output::kHead, Args(*server_, {"--getrecordings"}),
       "Failed to write the output\n", cli::kExitCommandFailed},
      {"a full disk", testing_support::ProgramLimits::Output::kFullDisk, Args(*server_, {"--getfiles"}),
       "Failed to write the output\n", cli::kExitCommandFailed},
      {"a full disk, nothing listening",
       testing_support::ProgramLimits::Output::kFullDisk,
       {"--port", std::to_string(testing_support::FreeLoopbackPort()), "--cafile", Pki().caFile, "--getfiles"},
       "Failed to connect\n",
       cli::kExitConnectFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCliInto(c.output, c.args);
    // Standard output went to the sink, so only the exit code and standard error can be compared.
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(run.err, c.err);
  }
}

// The first write that fails ends the listing, before its references reach their limit: a path of
// 1 MiB named 100 times would print about 100 MiB, past the limit of about 72 MiB.
TEST(TavorincliDirectOutput, AFailedWriteEndsAListingPastTheReferenceLimit) {
  auto config = cli_test::SampleServerConfig();
  // The path is 1 + 2^20 = 1,048,577 bytes. Named 100 times by the recording, it would print about
  // 100 MiB.
  config.files = {tavorin::client::File{7, "/m", "/" + std::string(std::size_t{1} << 20, 'p'), 0, 0, false, 0, 0}};
  config.recordings = {testing_support::RecordingNaming(std::vector<std::uint64_t>(100, 7), {})};
  FakeServer server(config);
  ASSERT_EQ(server.Start(), "");
  // The reader closes after 10 bytes, so the program must stop at its first failed write and not
  // keep building the 100 MiB listing.
  const CliRun run = RunCliInto(testing_support::ProgramLimits::Output::kHead, Args(server, {"--getrecordings"}));
  EXPECT_EQ(run.exitCode, cli::kExitCommandFailed);
  EXPECT_EQ(run.err, "Failed to write the output\n");
}

TEST(TavorincliDirectNoServer, NothingListening) {
  // Nothing listens on this port, so the connect itself is refused.
  const auto port = testing_support::FreeLoopbackPort();
  EXPECT_RUN(RunCli({"--port", std::to_string(port), "--cafile", Pki().caFile, "--getfiles"}), "Failed to connect",
             cli::kExitConnectFailed);
}

TEST(TavorincliProxies, ThroughSquidWithDigest) {
  FakeServer server(cli_test::SampleServerConfig());
  ASSERT_EQ(server.Start(), "");
  testing_support::SquidProxy squid;
  testing_support::SquidProxy::Options options;
  options.username = "proxyuser";
  options.password = "proxy secret";
  // Squid only allows CONNECT to the fake server's port.
  options.allowed_ports = {server.Port()};
  ASSERT_EQ(squid.Start(options), "");
  // The proxy type is given in lower case, unlike "HTTP" in the usage cases, so the type is
  // matched without regard to case.
  const std::vector<std::string> proxy = {"--proxytype",     "http",        "--proxyhostname",
                                          "127.0.0.1",       "--proxyport", std::to_string(squid.Port()),
                                          "--proxyusername", "proxyuser"};
  auto with = [&](std::vector<std::string> more) {
    auto args = Args(server, proxy);
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The password contains a space and is passed as one argument, so it reaches the Digest answer
  // whole.
  EXPECT_RUN(RunCli(with({"--proxypassword", "proxy secret", "--getfiles"})), std::string(cli_test::kSampleFilesText),
             0);
  EXPECT_RUN(RunCli(with({"--proxypassword", "proxy secret", "--getrecordings"})),
             std::string(cli_test::kSampleRecordingsText), 0);
  EXPECT_RUN(RunCli(with({"--proxypassword", "proxy secret", "--addfile", "--path", "/p", "--numchunks", "1"})),
             "File added", 0);
  // The proxy refuses the wrong credential, and that surfaces as a connect failure, not an
  // authentication failure.
  EXPECT_RUN(RunCli(with({"--proxypassword", "wrong", "--getfiles"})), "Failed to connect", cli::kExitConnectFailed);
}

TEST(TavorincliProxies, ThroughSocks5) {
  FakeServer server(cli_test::SampleServerConfig());
  ASSERT_EQ(server.Start(), "");
  testing_support::MicrosocksProxy socks;
  ASSERT_EQ(socks.Start("sockuser", "sockpass"), "");
  const std::vector<std::string> proxy = {"--proxytype",     "SOCKS5",      "--proxyhostname",
                                          "127.0.0.1",       "--proxyport", std::to_string(socks.Port()),
                                          "--proxyusername", "sockuser"};
  auto with = [&](std::vector<std::string> more) {
    auto args = Args(server, proxy);
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // "SOCKS5" in upper case is accepted, where "socks4" was rejected as an invalid proxy type.
  EXPECT_RUN(RunCli(with({"--proxypassword", "sockpass", "--getfiles"})), std::string(cli_test::kSampleFilesText), 0);
  // With --proxyremotedns the proxy resolves "localhost" itself. The certificate names localhost,
  // so verification passes there too.
  EXPECT_RUN(RunCli(with({"--proxypassword", "sockpass", "--proxyremotedns", "true", "--address", "localhost",
                          "--getrecordings"})),
             std::string(cli_test::kSampleRecordingsText), 0);
  // A wrong SOCKS password ends the same way as a wrong HTTP proxy password: "Failed to connect"
  // with the connect's exit code.
  EXPECT_RUN(RunCli(with({"--proxypassword", "wrong", "--getfiles"})), "Failed to connect", cli::kExitConnectFailed);
}

}  // namespace
