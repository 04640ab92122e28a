// Whole camprobe processes, built without the sanitizers, against the fake camera on loopback with the C
// allocator failing (testing/failing_malloc.c, preloaded): so OpenSSL's and libcurl's own allocations
// fail too, not only those of operator new. Each command is swept over libcurl's and OpenSSL's set-up,
// over the end of each client thread's start (libcurl's multi handle, the thread), over its own step (the
// first WS-Security nonce, the request and its reply) and over the tail of the run, failing one
// allocation, then every allocation from a point on. Every run ends within its bound,
// never by a signal, with the command's complete output or one last line that matches its exit code,
// and whose reason, where the program gives one, is the want of memory that was injected.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "testing/camera_script.hpp"
#include "testing/failing_malloc_run.hpp"
#include "testing/fake_camera.hpp"
#include "testing/shared_edge.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::CameraScript;
using testing_support::FailingMallocRun;
using testing_support::FakeCamera;
using testing_support::MallocFailure;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "s3cret";

// The program under test; CAMPROBE_SWEEP_PROGRAM in the environment names another build of it (to
// compare one with another).
std::string Program() {
  const char* other = std::getenv("CAMPROBE_SWEEP_PROGRAM");
  return other != nullptr ? other : CAMPROBE_PLAIN_PATH;
}

struct Command {
  const char* name;
  const char* option;
  std::vector<std::string> output;  // the complete output, line by line
  int code;                         // the exit code of the command's request failing
  std::string stepLine;             // the line of the command's step, which a reason may follow
  bool libraryText;                 // a failed request prints the client's error text (else the step's line)
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

const Command kCommands[] = {
    {"GetProfiles", "--GetProfiles", {"Profile_1", "Profile_2"}, 11, "GetProfiles failed", true},
    {"SystemReboot", "--SystemReboot", {"Rebooting in 30 seconds"}, 22, "Failed to SystemReboot", false},
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// What the program itself gives as the reason of a step that failed for want of memory: the standard
// exception's text, or what OpenSSL could not do without it: a generator that gave no random bytes
// (OpenSSL's reason follows, whatever it names: its own allocations that fail are often reported as
// something else), or a digest for the WS-Security token that could not be made.
bool MemoryReason(const std::string& reason) {
  return reason == "std::bad_alloc" || StartsWith(reason, "No random bytes: ") ||
         reason == "No digest for the WS-Security token";
}

// The client's error texts for a request it could not make, or whose reply it could not read, for want of
// memory; libcurl's own texts for its allocations that failed (the name resolver's among them, which runs
// on a thread of its own).
bool MemoryErrorText(const std::string& text) {
  static const char* const kCurl[] = {"Out of memory", "Failed initialization", "Couldn't resolve host name"};
  if (std::find(std::begin(kCurl), std::end(kCurl), text) != std::end(kCurl)) return true;
  for (const char* prefix : {"Client::SendCommand() failed: ", "Reply not handled: "}) {
    if (StartsWith(text, prefix)) return MemoryReason(text.substr(std::string(prefix).size()));
  }
  return false;
}

// Whether `line` is `step` alone (when `alone` may end the run) or followed by ": " and a memory reason.
bool StepEnding(const std::string& line, const std::string& step, bool alone) {
  if (line == step) return alone;
  return StartsWith(line, step + ": ") && MemoryReason(line.substr(step.size() + 2));
}

// The exit code's row in camprobe's table: whether `line` is a last line that code may end with, after
// a failure for want of memory.
bool LineOfCode(const Command& command, int code, const std::string& line) {
  static const char* const kThreads[] = {"DeviceClient", "MediaClient", "EventClient"};
  switch (code) {
    case 1:
      return StepEnding(line, "Failed to read the command line", false);
    case 4:
      return line == "onvif::Init() failed";
    case 5:
    case 6:
    case 7: {
      // A client thread starts unless memory or a thread is wanting, and its line names which (the system
      // refuses a thread it has no memory for as a resource temporarily unavailable).
      const std::string step =
          std::string("onvif::ClientThread<onvif::device::") + kThreads[code - 5] + ">::Init() failed";
      return StepEnding(line, step, false) || line == step + ": Resource temporarily unavailable";
    }
    case 8:
      return MemoryErrorText(line) || StepEnding(line, "GetSystemDateAndTime failed", false);
    default:
      break;
  }
  if (code != command.code) return false;
  if (command.libraryText) return MemoryErrorText(line) || StepEnding(line, command.stepLine, false);
  return StepEnding(line, command.stepLine, true);
}

// Checks one run's ending; returns a short name of it for the summary ("" when it is not a right one).
std::string CheckEnding(const Command& command, const FailingMallocRun& ended) {
  const auto& run = ended.run;
  if (run.exitCode >= 128 || run.exitCode < 0) {
    ADD_FAILURE() << "ended by a signal or not at all (" << run.exitCode << ")\n" << run.out << run.err;
    return "signal " + std::to_string(run.exitCode - 128);
  }
  std::string complete;
  for (const std::string& line : command.output) complete += line + "\n";
  if (run.exitCode == 0) {
    EXPECT_EQ(run.out, complete);
    return "success";
  }
  EXPECT_TRUE(ended.failed) << "failed with no failure injected: " << run.out;
  // A failure line that standard output does not take goes to standard error, with its own code.
  if (run.exitCode == 24) {
    EXPECT_TRUE(run.err.ends_with("Failed to write the output\n")) << run.err;
    return "24 Failed to write the output";
  }
  // What the command printed before it failed, then the line; nothing follows it.
  if (run.out.empty() || run.out.back() != '\n') {
    ADD_FAILURE() << "no last line (exit " << run.exitCode << "): " << run.out;
    return "no line";
  }
  const std::size_t start = run.out.rfind('\n', run.out.size() - 2);
  const std::string printed = start == std::string::npos ? "" : run.out.substr(0, start + 1);
  EXPECT_TRUE(StartsWith(complete, printed)) << "text before the last line: " << printed;
  const std::string line = run.out.substr(printed.size(), run.out.size() - printed.size() - 1);
  EXPECT_TRUE(LineOfCode(command, run.exitCode, line)) << "not a line of exit code " << run.exitCode << ": " << line;
  return std::to_string(run.exitCode) + " " + line;
}

// Where the sweep looks in a run, from counted allocations of a clean run and of runs that fail every
// allocation from a point on (where such a run ends tells which step that point lies in).
struct Landmarks {
  std::size_t total = 0;         // a clean run
  std::size_t setUpStart = 0;    // the first point in onvif::Init (libcurl's and OpenSSL's set-up)
  std::size_t setUpEnd = 0;      // the first point after it
  std::size_t mediaStart = 0;    // the first point after the device client's thread has started
  std::size_t commandStart = 0;  // the first point in the command's step
};

class CameraProcess {
 public:
  CameraProcess() {
    FakeCamera::Options options;
    options.username = kUser;
    options.password = kPassword;
    camera_ = std::make_unique<FakeCamera>(options);
    start_error_ = camera_->Start();
    testing_support::AnswerAsSampleCamera(script_, camera_->Url("/onvif/Subscription?Idx=17"), {}, 0ms);
    script_.Attach(*camera_);
  }
  ~CameraProcess() { camera_->Stop(); }

  const std::string& StartError() const { return start_error_; }

  FailingMallocRun Run(const Command& command, MallocFailure failure) const {
    testing_support::ProgramLimits limits;
    limits.limit = 30s;  // a run's bound: a hung one is killed, and reported as not ended
    return testing_support::RunWithFailingMalloc(
        FAILING_MALLOC_PATH,
        {Program(), "--address", "127.0.0.1:" + std::to_string(camera_->Port()), "--username", kUser, "--password",
         kPassword, command.option},
        failure, limits);
  }

  // The rank of the step a run ended at: its exit code, with a complete run last.
  static int Rank(const FailingMallocRun& ended) { return ended.run.exitCode == 0 ? 1000 : ended.run.exitCode; }

  // The first point from which failing every allocation ends the run at a step of `rank` or later, within
  // [low, high), found once for all the tests of the command (testing/shared_edge.hpp) under `name`.
  std::size_t FirstFrom(const Command& command, const std::string& name, int rank, std::size_t low,
                        std::size_t high) const {
    return testing_support::SharedLowestWanted(
        std::string("camprobe_") + command.name + "_" + name, low, high, 1,
        [&](std::size_t from) {
          return Rank(Run(command, {from, true})) >= rank;
        },
        [] {});
  }

  Landmarks Find(const Command& command) const {
    Landmarks marks;
    const FailingMallocRun clean = Run(command, {});
    EXPECT_EQ(clean.run.exitCode, 0) << clean.run.out << clean.run.err;
    EXPECT_TRUE(clean.counted);
    marks.total = clean.allocations;
    marks.setUpStart = FirstFrom(command, "set_up_start", 4, 1, marks.total);
    marks.setUpEnd = FirstFrom(command, "set_up_end", 5, marks.setUpStart, marks.total);
    marks.mediaStart = FirstFrom(command, "media_start", 6, marks.setUpEnd, marks.total);
    marks.commandStart = FirstFrom(command, "command_start", command.code, marks.mediaStart, marks.total);
    return marks;
  }

 private:
  CameraScript script_{kUser};  // outlives the camera, which calls it
  std::unique_ptr<FakeCamera> camera_;
  std::string start_error_;
};

// The landmarks of each command, taken once per process.
Landmarks LandmarksOf(const CameraProcess& camera, const Command& command) {
  static std::mutex mutex;
  static std::map<std::string, Landmarks> found;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = found.find(command.name);
  if (it == found.end()) it = found.emplace(command.name, camera.Find(command)).first;
  return it->second;
}

// The parts of a run that are swept, each at every point.
enum class Region {
  kSetUp,         // onvif::Init: libcurl's and OpenSSL's set-up, with a margin on each side
  kThreadStarts,  // the end of the device client thread's start, and the media and event threads' starts
  kCommand,       // the command's step (its WS-Security nonce, the request, the reply) and the tail of the run
};

const char* RegionName(Region region) {
  switch (region) {
    case Region::kSetUp:
      return "SetUp";
    case Region::kThreadStarts:
      return "ThreadStarts";
    case Region::kCommand:
      break;
  }
  return "Command";
}

void PrintTo(Region region, std::ostream* out) { *out << RegionName(region); }

// The points of `region` in a run with these landmarks, in ascending order.
std::vector<std::size_t> Points(Region region, const Landmarks& marks) {
  const auto span = [](std::size_t first, std::size_t last) {
    std::vector<std::size_t> points;
    for (std::size_t point = std::max<std::size_t>(first, 1); point <= last; ++point) points.push_back(point);
    return points;
  };
  if (region == Region::kSetUp) return span(marks.setUpStart > 20 ? marks.setUpStart - 20 : 1, marks.setUpEnd + 20);
  // A thread's start ends with its client's Init (libcurl's multi handle) and the thread itself. The
  // device client's ends just before the media client's making begins; the media and event clients are
  // made and started after it, and the command's step follows. (Each client's making before its start,
  // which compiles its expressions, is long and alike for the three.)
  if (region == Region::kThreadStarts) {
    return span(marks.mediaStart > 40 ? marks.mediaStart - 40 : 1, marks.commandStart - 1);
  }
  // The threads' allocations vary a little from run to run (polls, timing): a margin past the count.
  return span(marks.commandStart, marks.total + marks.total / 50 + 20);
}

// One ctest test: a share of one region's points of one command, in one mode. The shares split each
// region so that each test stays well under a minute on a busy machine.
using SweepParam = std::tuple<Command, Region, bool /*from_nth*/, int /*share*/, int /*shares*/>;

class ProcessSweep : public ::testing::TestWithParam<SweepParam> {};

TEST_P(ProcessSweep, EveryRunEndsWithOneLineOfItsCode) {
  const auto& [command, region, from_nth, share, shares] = GetParam();
  const CameraProcess camera;
  ASSERT_EQ(camera.StartError(), "");
  const Landmarks marks = LandmarksOf(camera, command);
  ASSERT_FALSE(HasFailure());
  ASSERT_LT(marks.setUpStart, marks.setUpEnd);
  ASSERT_LT(marks.setUpEnd, marks.mediaStart);
  ASSERT_LT(marks.mediaStart, marks.commandStart);
  const std::vector<std::size_t> points = Points(region, marks);
  const std::size_t count = points.size();
  const std::size_t begin = count * static_cast<std::size_t>(share) / static_cast<std::size_t>(shares);
  const std::size_t end = count * static_cast<std::size_t>(share + 1) / static_cast<std::size_t>(shares);
  ASSERT_LT(begin, end);
  const bool trace = std::getenv("CAMPROBE_SWEEP_TRACE") != nullptr;
  std::map<std::string, int> endings;
  for (std::size_t index = begin; index < end; ++index) {
    const std::size_t nth = points[index];
    SCOPED_TRACE(std::string(command.name) + (from_nth ? ", every allocation from " : ", allocation ") +
                 std::to_string(nth) + " of " + std::to_string(marks.total));
    const FailingMallocRun run = camera.Run(command, {nth, from_nth});
    const std::string ending = CheckEnding(command, run);
    ++endings[ending];
    if (trace)
      std::fprintf(stderr, "%s %s %zu: exit %d, %s\n", command.name, from_nth ? "from" : "single", nth,
                   run.run.exitCode, ending.c_str());
  }
  std::string seen;
  for (const auto& [line, times] : endings) seen += "\n  " + line + ": " + std::to_string(times);
  std::printf(
      "%s, %s %s points %zu-%zu (set-up %zu-%zu, media from %zu, command from %zu, %zu in a clean run); "
      "endings:%s\n",
      command.name, RegionName(region), from_nth ? "every allocation from" : "allocation", points[begin],
      points[end - 1], marks.setUpStart, marks.setUpEnd - 1, marks.mediaStart, marks.commandStart, marks.total,
      seen.c_str());
}

std::string Name(const ::testing::TestParamInfo<SweepParam>& info) {
  const auto& [command, region, from_nth, share, shares] = info.param;
  return std::string(command.name) + "_" + RegionName(region) + (from_nth ? "_From_" : "_Single_") +
         std::to_string(share + 1) + "of" + std::to_string(shares);
}

std::vector<SweepParam> Shares(Region region, int shares) {
  std::vector<SweepParam> params;
  for (const Command& command : kCommands) {
    for (const bool from_nth : {false, true}) {
      for (int share = 0; share < shares; ++share) params.emplace_back(command, region, from_nth, share, shares);
    }
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(SetUp, ProcessSweep, ::testing::ValuesIn(Shares(Region::kSetUp, 2)), Name);
INSTANTIATE_TEST_SUITE_P(ThreadStarts, ProcessSweep, ::testing::ValuesIn(Shares(Region::kThreadStarts, 2)), Name);
INSTANTIATE_TEST_SUITE_P(Command, ProcessSweep, ::testing::ValuesIn(Shares(Region::kCommand, 12)), Name);

}  // namespace
