// Whole runs of the program in this process, as main makes them (RunCommand: the I/O threads, the
// connection, the chain and the tear-down) against the fake server, with one allocation failing:
// every run ends once, with one last line and the exit code of the step that failed.
#include <gtest/gtest.h>

#include <boost/asio/detail/mutex.hpp>
#include <boost/asio/detail/strand_executor_service.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tavorincli/chain.hpp"
#include "tavorincli/connection.hpp"
#include "tavorincli/tests/sample_server.hpp"
#include "tavorincli/tests/sample_texts.hpp"
#include "testing/client_loop.hpp"
#include "testing/failing_new.hpp"
#include "testing/fake_server.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;

// An output whose room is made before the run, so that writing to it allocates nothing.
class Collected : public std::streambuf {
 public:
  Collected() { text_.reserve(std::size_t{1} << 20); }
  const std::string& Text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (text_.size() + static_cast<std::size_t>(size) > text_.capacity()) return 0;
    text_.append(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  std::string text_;
};

struct Ended {
  int code = -1;
  std::string out;
  std::string err;
  bool failed = false;  // the armed allocation failure was thrown
  std::size_t allocations = 0;
};

cli::RunSettings Settings(std::uint16_t port, cli::Command command) {
  cli::RunSettings settings;
  settings.port = port;
  settings.parameters.command = command;
  settings.parameters.path = "/mnt/f";
  settings.parameters.numChunks = 1;
  settings.tls.trustFile = testing_support::SharedTestPki().caFile;
  return settings;
}

// Boost.Asio (1.81) cannot survive a failure of the two allocations that follow a strand's `new
// strand_impl` (the shared pointer's count, then a mutex of the service's pool): the half-made strand's
// destructor reads its service pointer, which is not set yet. The sweep lets them pass.
bool InStrandCreation(std::size_t size, std::size_t previous, std::size_t before_previous) {
  using Impl = boost::asio::detail::strand_executor_service::strand_impl;
  constexpr std::size_t kImpl = sizeof(Impl);
  constexpr std::size_t kCount = sizeof(std::_Sp_counted_ptr<Impl*, __gnu_cxx::_S_atomic>);
  constexpr std::size_t kMutex = sizeof(boost::asio::detail::mutex);
  return (previous == kImpl && size == kCount) || (before_previous == kImpl && previous == kCount && size == kMutex);
}

// This thread's arming of the allocation failure, held by the I/O threads from start to stop.
std::optional<failing_new::Armed>& Arm() {
  static thread_local std::optional<failing_new::Armed> armed;
  return armed;
}

// Runs `settings` with the `nth` allocation of this run failing (0: none), counted over the calling
// thread and every I/O thread of the run. A run that has not ended within a minute hangs: the process
// cannot go on with its threads still in the run, so it stops here.
Ended RunWithFailure(cli::RunSettings settings, std::size_t nth) {
  settings.onThreadStart = [] { Arm().emplace(); };
  settings.onThreadStop = [] { Arm().reset(); };
  auto credentials = std::make_shared<cli::Credentials>("admin", "kumquats");
  Collected out;
  Collected err;
  std::ostream out_stream(&out);
  std::ostream err_stream(&err);
  Ended ended;
  std::promise<void> done;
  auto finished = done.get_future();
  std::thread runner([&] {
    {
      failing_new::SpareFromFailure(&InStrandCreation);
      failing_new::Armed armed;
      failing_new::FailNthAnywhere(nth == 0 ? SIZE_MAX : nth);
      ended.code = cli::RunCommand(settings, credentials, out_stream, err_stream);
      ended.failed = failing_new::FailedAnywhere();
      ended.allocations = failing_new::CountedAnywhere();
      failing_new::FailNthAnywhere(0);
    }
    done.set_value();
  });
  if (finished.wait_for(60s) != std::future_status::ready) {
    std::fprintf(stderr, "The run with allocation %zu failing did not end; written so far:\n%s\n[errors]\n%s\n", nth,
                 out.Text().c_str(), err.Text().c_str());
    std::abort();
  }
  runner.join();
  ended.out = out.Text();
  ended.err = err.Text();
  return ended;
}

// The lines a command's run may end with when a step fails, each with its exit code: the line alone
// (a refused reply) or followed by ": " and a reason.
struct StepLine {
  std::string line;
  int code;
  bool common = false;    // the step runs alike for every command
  bool allocates = true;  // handling its reply allocates, so a failure there can be made
};

std::vector<StepLine> StepLines(cli::Command command) {
  std::vector<StepLine> lines = {{"Failed to connect", cli::kExitConnectFailed, true},
                                 {"Failed to retrieve authentication nonce", cli::kExitNonceFailed, true},
                                 {"Failed to authenticate", cli::kExitAuthenticateFailed}};
  switch (command) {
    case cli::kAddFile:
      lines.push_back({"Failed to add file", cli::kExitCommandFailed, false, false});
      break;
    case cli::kGetFiles:
      lines.push_back({"Failed to get files", cli::kExitCommandFailed});
      break;
    case cli::kGetRecordings:
      lines.push_back({"Failed to retrieve files", cli::kExitCommandFailed});
      lines.push_back({"Failed to get recordings", cli::kExitCommandFailed});
      break;
  }
  return lines;
}

std::string Success(cli::Command command) {
  switch (command) {
    case cli::kAddFile:
      return "File added";
    case cli::kGetFiles:
      return std::string(cli_test::kSampleFilesText);
    case cli::kGetRecordings:
      break;
  }
  return std::string(cli_test::kSampleRecordingsText);
}

// Checks one run's ending; returns the step line it ended with ("" for success), with " (reason)" added
// when a reason followed it.
std::string CheckEnding(cli::Command command, const Ended& run) {
  const std::string success = Success(command);
  if (run.code == cli::kExitSuccess) {
    EXPECT_EQ(run.out, success + "\n");
    EXPECT_EQ(run.err, "");
    return "";
  }
  EXPECT_EQ(run.err, "");
  // What a listing wrote before it failed, a line end, then the last line.
  EXPECT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  const std::size_t start = run.out.rfind('\n', run.out.size() - 2);
  const std::string last = run.out.substr(start == std::string::npos ? 0 : start + 1);
  if (start != std::string::npos) {
    const std::string listed = run.out.substr(0, start);
    EXPECT_EQ(listed, success.substr(0, listed.size())) << "text before the last line";
  }
  const std::string line = last.substr(0, last.size() - 1);
  for (const auto& step : StepLines(command)) {
    if (line == step.line || line.rfind(step.line + ": ", 0) == 0) {
      EXPECT_EQ(run.code, step.code) << line;
      return line == step.line ? step.line : step.line + " (reason)";
    }
  }
  ADD_FAILURE() << "not a line of this command: " << line << " (exit " << run.code << ")";
  return line;
}

// Every allocation of whole runs fails in turn, for each command: connect (the threads, the connection
// and its TLS context), TLS, upgrade, nonce, authenticate and the command's requests with the listing,
// then the tear-down. Each run ends with one last line and its step's exit code; a step that throws
// ends with its line and the reason, as its refused reply would without it. The steps every command
// runs alike (up to the nonce) are swept with the first command only. TAVORINCLI_SWEEP_TRACE set in
// the environment names each point on standard error before its run.
TEST(RunSweep, EveryAllocationOfAWholeRunFailsInTurn) {
  FakeServer server(cli_test::SampleServerConfig());
  ASSERT_EQ(server.Start(), "");
  const bool trace = std::getenv("TAVORINCLI_SWEEP_TRACE") != nullptr;
  std::size_t tried = 0;
  std::size_t past_common = 0;  // the first point past the common steps: one that fails the authentication
  for (const cli::Command command : {cli::kGetFiles, cli::kGetRecordings, cli::kAddFile}) {
    const bool first = past_common == 0;
    const auto settings = Settings(server.Port(), command);
    const Ended clean = RunWithFailure(settings, 0);
    ASSERT_EQ(clean.code, cli::kExitSuccess) << clean.out << clean.err;
    const std::size_t points = clean.allocations + clean.allocations / 10 + 10;
    std::map<std::string, int> endings;
    for (std::size_t nth = first ? 1 : past_common; nth <= points && !HasFailure(); ++nth) {
      SCOPED_TRACE("command " + std::to_string(command) + ", allocation " + std::to_string(nth) + " of " +
                   std::to_string(clean.allocations));
      if (trace) std::fprintf(stderr, "command %d, allocation %zu\n", command, nth);
      const Ended run = RunWithFailure(settings, nth);
      ++tried;
      if (!run.failed) {
        EXPECT_EQ(run.code, cli::kExitSuccess) << run.out << run.err;
      }
      const std::string ending = CheckEnding(command, run);
      ++endings[ending];
      if (first && past_common == 0 && ending.rfind("Failed to authenticate", 0) == 0) past_common = nth;
    }
    std::string seen;
    for (const auto& [line, count] : endings) {
      seen += "\n  " + (line.empty() ? "success" : line) + ": " + std::to_string(count);
    }
    std::printf("command %d, %zu allocations in a clean run; endings:%s\n", command, clean.allocations, seen.c_str());
    // Each step was reached by a failure, and a throw while handling it ended with its line and a reason.
    for (const auto& step : StepLines(command)) {
      if (step.allocates && (first || !step.common)) {
        EXPECT_GT(endings[step.line + " (reason)"], 0) << "no failure reached: " << step.line;
      }
    }
  }
  std::printf("points tried: %zu\n", tried);
}

}  // namespace
