// Whole camprobe runs in this process, as main makes them (Main: the command line, the client threads,
// the clock exchange, the command and the teardown) against the fake camera, with one allocation
// failing, counted over the calling thread and the client threads: every run ends once, with one line
// and the exit code of the step that failed, or with the command's complete output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "camprobe/run.hpp"
#include "testing/camera_script.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_random.hpp"
#include "testing/failing_thread_start.hpp"
#include "testing/fake_camera.hpp"
#include "testing/in_process_sweep.hpp"
#include "testing/sweep_part.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::CameraScript;
using testing_support::FakeCamera;
namespace reply = testing_support::camera_reply;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "s3cret";
constexpr const char* kSubscriptionPath = "/onvif/Subscription?Idx=17";
// --PullMessages is stopped once it has printed this many events, with its next pull outstanding.
constexpr std::size_t kPulls = 2;

using Collected = testing_support::CollectedOutput;

using Ended = testing_support::ArmedRun;

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Runs camprobe with `args` (after the program name), the `nth` allocation of the run failing (0:
// none). A run that has not ended within a minute hangs: the process cannot go on with its threads
// still in the run, so it stops here.
Ended RunWithFailure(const std::vector<std::string>& args, std::size_t nth) {
  std::vector<std::string> texts = {"camprobe"};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  Collected out;
  Collected err;
  camprobe::RunHooks hooks;
  hooks.onStart = [] { testing_support::ThreadArming().emplace(); };
  hooks.onStop = [] { testing_support::ThreadArming().reset(); };
  hooks.pullStop = [&out] { return Lines(out.Text()) >= kPulls; };
  std::streambuf* const cout_buffer = std::cout.rdbuf(&out);
  std::streambuf* const cerr_buffer = std::cerr.rdbuf(&err);
  Ended ended = testing_support::RunWithNthAllocationFailing(
      nth, out, err, [&] { return camprobe::Main(static_cast<int>(texts.size()), argv.data(), hooks); });
  std::cout.rdbuf(cout_buffer);
  std::cerr.rdbuf(cerr_buffer);
  std::cout.clear();
  std::cerr.clear();
  ended.out = out.Text();
  ended.err = err.Text();
  return ended;
}

struct Command {
  const char* name;
  std::vector<std::string> args;
  // The complete output, one pattern per line.
  std::vector<std::string> lines;
  // The code of the command's request failing; its error text is the library's.
  int requestCode;
  // The line that names the command's step when it throws.
  std::string stepLine;
  // The number of tests its sweep is split into, so that each takes well under a minute.
  std::size_t parts;
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

const std::string kEvent =
    "<wsnt:NotificationMessage xmlns:wsnt=\"http://docs\\.oasis-open\\.org/wsn/b-2\" "
    "xmlns:tt=\"http://www\\.onvif\\.org/ver10/schema\"><wsnt:Topic "
    "Dialect=\"http://www\\.onvif\\.org/ver10/tev/topicExpression/ConcreteSet\">tns1:VideoSource/MotionAlarm"
    "</wsnt:Topic><wsnt:Message><tt:Message UtcTime=\"2024-01-02T03:04:05Z\" PropertyOperation=\"Changed\">"
    "<tt:Source><tt:SimpleItem Name=\"Source\" Value=\"VideoSource_1\"></tt:SimpleItem></tt:Source><tt:Data>"
    "<tt:SimpleItem Name=\"State\" Value=\"true\"></tt:SimpleItem></tt:Data></tt:Message></wsnt:Message>"
    "</wsnt:NotificationMessage>";

const Command kCommands[] = {
    {"GetNetworkInterfaces", {"--GetNetworkInterfaces"}, {"eth0"}, 10, "GetNetworkInterfaces failed", 1},
    {"GetProfiles", {"--GetProfiles"}, {"Profile_1", "Profile_2"}, 11, "GetProfiles failed", 1},
    {"GetSystemDateAndTime",
     {"--GetSystemDateAndTime"},
     {"20[0-9]{2}/[A-Z][a-z]{2}/[0-9]{1,2} [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}"},
     8,
     "GetSystemDateAndTime failed",
     1},
    {"GetVideoSources", {"--GetVideoSources"}, {"VideoSource_1"}, 12, "GetVideoSources failed", 1},
    {"GetVideoSourceConfiguration",
     {"--GetVideoSourceConfiguration", "VideoSourceConfig_1"},
     {"Token: VideoSourceConfig_1", "Name: Main camera", "UseCount: 2", "SourceToken: VideoSource_1", "Bounds",
      "  x: 0", "  y: 0", "  width: 1920", "  height: 1080", "Rotate:", "  Mode: OFF"},
     14,
     "GetVideoSourceConfiguration failed",
     1},
    {"SetNetworkInterfaces",
     {"--SetNetworkInterfaces", "eth0", "--ipv4dhcpenabled", "1"},
     {},
     16,
     "SetNetworkInterfaces failed",
     1},
    {"PullMessages", {"--PullMessages"}, {kEvent, kEvent}, 19, "PullMessages failed", 12},
    {"SystemReboot", {"--SystemReboot"}, {"Rebooting in 30 seconds"}, 22, "Failed to SystemReboot", 1},
};

// The error texts of a request that the client could not make or whose reply it could not read.
bool LibraryFailure(const std::string& line) {
  return line == "Out of memory" || line == "Client::SendCommand() failed" ||
         line.rfind("Client::SendCommand() failed: ", 0) == 0 || line.rfind("Reply not handled: ", 0) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The step a failure line names with its exit code ("" when the line is no ending of `command` with
// that code). A step's own line followed by ": " and the reason counts as "LINE (reason)".
std::string StepOf(const Command& command, const std::string& line, int code) {
  const auto threw = [&](const std::string& step) { return StartsWith(line, step + ": "); };
  const auto library = [&](const std::string& step) {
    if (threw(step)) return step + " (reason)";
    return LibraryFailure(line) ? step + " (library)" : std::string();
  };
  switch (code) {
    case 1:
      return threw("Failed to read the command line") ? "command line (reason)" : "";
    case 5:
    case 6:
    case 7: {
      static const char* const kThreads[] = {"DeviceClient", "MediaClient", "EventClient"};
      // A client thread that cannot start names why (no memory, no thread); its line never stands alone.
      const std::string step =
          std::string("onvif::ClientThread<onvif::device::") + kThreads[code - 5] + ">::Init() failed";
      return threw(step) ? step + " (reason)" : "";
    }
    case 8:
      return library("GetSystemDateAndTime failed");
    default:
      break;
  }
  if (std::string(command.name) == "PullMessages") {
    if (code == 17) return library("CreatePullPointSubscription failed");
    if (code == 18) return threw("CreatePullPointSubscription times not read") ? "times (reason)" : "";
  }
  if (std::string(command.name) == "SystemReboot" && code == 22) {
    return line == command.stepLine ? command.stepLine : threw(command.stepLine) ? command.stepLine + " (reason)" : "";
  }
  if (code == command.requestCode) return library(command.stepLine);
  return "";
}

// Whether `text` is the first lines of the command's complete output (all of them when `whole`).
bool OutputMatches(const Command& command, const std::string& text, bool whole) {
  std::size_t at = 0;
  std::size_t line = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos || line == command.lines.size()) return false;
    if (!std::regex_match(text.substr(at, end - at), std::regex(command.lines[line]))) return false;
    at = end + 1;
    ++line;
  }
  return !whole || line == command.lines.size();
}

// Checks one run's ending; returns the step it ended at ("" for success).
std::string CheckEnding(const Command& command, const Ended& run) {
  EXPECT_EQ(run.err, "");
  if (run.code == 0) {
    EXPECT_TRUE(OutputMatches(command, run.out, true)) << run.out;
    return "";
  }
  // What the command printed before it failed (events), then the line.
  EXPECT_FALSE(run.out.empty());
  if (run.out.empty() || run.out.back() != '\n') return "no line";
  const std::size_t start = run.out.rfind('\n', run.out.size() - 2);
  const std::string printed = start == std::string::npos ? "" : run.out.substr(0, start + 1);
  EXPECT_TRUE(OutputMatches(command, printed, false)) << "text before the last line: " << printed;
  const std::string line = run.out.substr(printed.size(), run.out.size() - printed.size() - 1);
  const std::string step = StepOf(command, line, run.code);
  EXPECT_NE(step, "") << "not an ending of this command: " << line << " (exit " << run.code << ")";
  return step;
}

// The fake camera answering as the sample camera, for a test of one whole run or a sweep of them.
template <class Param>
class CameraRun : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    FakeCamera::Options options;
    options.username = kUser;
    options.password = kPassword;
    camera_ = std::make_unique<FakeCamera>(options);
    ASSERT_EQ(camera_->Start(), "");
    testing_support::AnswerAsSampleCamera(script_, camera_->Url(kSubscriptionPath), {}, 0ms);
    // One fixed event per pull, so that the lines printed are known.
    const std::string now = reply::XsDateTime(reply::CameraClock());
    script_.On("PullMessages",
               FakeCamera::Soap(reply::PullMessages(now, now, {reply::MotionMessage("2024-01-02T03:04:05Z", true)})));
    script_.Attach(*camera_);
  }
  void TearDown() override { camera_->Stop(); }

  std::vector<std::string> Args(const Command& command) const {
    std::vector<std::string> args = {
        "--address", "127.0.0.1:" + std::to_string(camera_->Port()), "--username", kUser, "--password", kPassword};
    args.insert(args.end(), command.args.begin(), command.args.end());
    return args;
  }

  CameraScript script_{kUser};  // outlives the camera, which calls it
  std::unique_ptr<FakeCamera> camera_;
};

using RunSweep = CameraRun<testing_support::PartOfSweep<Command>>;
using CommandRun = CameraRun<Command>;
using ClientThreadStart = CameraRun<Command>;

// Every allocation of a whole run fails in turn: the command line, the client threads (the thread
// name first), the clock exchange with the reading of its reply, the command's requests (the
// WS-Security nonce among them) with the printing of their replies, --PullMessages through its pulls
// and its stop, and the teardown. Each run ends with the command's complete output, or with one line:
// the code of the step that failed, with the client's own error text or the step's line and the
// reason. CAMPROBE_SWEEP_TRACE set in the environment names each point on standard error first.
// Each test takes one part of a command's points.
TEST_P(RunSweep, EveryAllocationOfAWholeRunFailsInTurn) {
  const Command& command = GetParam().item;
  const testing_support::SweepPart& part = GetParam().part;
  const auto args = Args(command);
  const bool trace = std::getenv("CAMPROBE_SWEEP_TRACE") != nullptr;
  const Ended clean = RunWithFailure(args, 0);
  ASSERT_EQ(clean.code, 0) << clean.out << clean.err;
  ASSERT_TRUE(OutputMatches(command, clean.out, true)) << clean.out;
  // The threads' allocations vary a little from run to run (polls, timing): a margin beyond the count.
  const std::size_t points = clean.allocations + clean.allocations / 10 + 10;
  std::map<std::string, int> endings;
  std::size_t tried = 0;
  for (std::size_t nth = part.First(); nth <= points && !HasFailure(); nth = part.Next(nth)) {
    SCOPED_TRACE(std::string(command.name) + ", allocation " + std::to_string(nth) + " of " +
                 std::to_string(clean.allocations));
    if (trace) std::fprintf(stderr, "%s, allocation %zu\n", command.name, nth);
    const Ended run = RunWithFailure(args, nth);
    ++tried;
    if (!run.failed) {
      EXPECT_EQ(run.code, 0) << run.out << run.err;
    }
    ++endings[CheckEnding(command, run)];
  }
  std::string seen;
  for (const auto& [step, count] : endings)
    seen += "\n  " + (step.empty() ? "success" : step) + ": " + std::to_string(count);
  std::printf("%s%s: %zu allocations in a clean run, %zu points tried; endings:%s\n", command.name,
              part.Suffix().c_str(), clean.allocations, tried, seen.c_str());
  // The command line, the threads' start-up and the command's own step were each reached with a reason
  // (each has allocations enough to fall into every part).
  EXPECT_GT(endings["command line (reason)"], 0);
  EXPECT_GT(endings["onvif::ClientThread<onvif::device::DeviceClient>::Init() failed (reason)"], 0);
  EXPECT_GT(endings[command.stepLine + " (reason)"], 0);
}

// OpenSSL's generator giving no bytes: the clock exchange carries no WS-Security header and passes; the
// command's request cannot make its nonce, so it is never sent and the command's step ends with the
// reason, never an abort or a predictable nonce.
TEST_P(CommandRun, ARandomGeneratorWithoutBytesEndsTheCommandsStep) {
  const Command& command = GetParam();
  const std::string name = command.name;
  testing_support::FailingRandom random;
  random.Fail();
  const Ended run = RunWithFailure(Args(command), 0);
  EXPECT_EQ(run.err, "");
  if (name == "GetSystemDateAndTime") {  // only the clock exchange, which needs no nonce
    EXPECT_EQ(run.code, 0) << run.out;
    return;
  }
  EXPECT_EQ(run.code, name == "PullMessages" ? 17 : command.requestCode) << run.out;
  EXPECT_EQ(Lines(run.out), 1u) << run.out;
  // The reboot's line is fixed; every other step's line carries the reason.
  if (name != "SystemReboot") {
    EXPECT_NE(run.out.find("No random bytes"), std::string::npos) << run.out;
  }
}

// A client thread that the system refuses to start (device, media, event in turn; alone, or with every
// start after it): the run ends at once with that thread's step, the reason after it, and nothing of the
// command.
TEST_F(ClientThreadStart, ThreadThatCannotStartEndsItsStep) {
  const Command& command = kCommands[0];
  const char* const kClients[] = {"DeviceClient", "MediaClient", "EventClient"};
  for (int thread = 0; thread < 3; ++thread) {
    for (const bool from_it_on : {false, true}) {
      SCOPED_TRACE(std::string(kClients[thread]) + (from_it_on ? " and every start after it" : ""));
      Ended run;
      {
        // The run's own thread is the first start.
        const failing_thread_start::Armed refused(static_cast<std::size_t>(thread) + 2, from_it_on);
        run = RunWithFailure(Args(command), 0);
        EXPECT_TRUE(failing_thread_start::Failed());
      }
      EXPECT_EQ(run.code, 5 + thread) << run.out;
      EXPECT_EQ(CheckEnding(command, run),
                std::string("onvif::ClientThread<onvif::device::") + kClients[thread] + ">::Init() failed (reason)");
      EXPECT_EQ(Lines(run.out), 1u) << run.out;
      EXPECT_NE(run.out.find("Resource temporarily unavailable"), std::string::npos) << run.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, RunSweep, ::testing::ValuesIn(testing_support::SplitSweeps(kCommands)),
                         testing_support::SweepPartName());
INSTANTIATE_TEST_SUITE_P(Commands, CommandRun, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

}  // namespace
