// Whole runs of tavorinshell-host's --register and --unregister with one allocation failing, every
// allocation of the run in turn (a test build of the host, tavorinshell-host-failing-new): each run
// ends within a bounded wait with success or an error exit and its message, and leaves the registry
// file either as it was or wholly updated -- updated exactly when it succeeds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shellext/tests/file_contents.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/program_run.hpp"

namespace {

using namespace std::chrono_literals;

struct SweepRun {
  int exit_code = -1;
  std::string out;
  std::string err;        // without the last line of the test build
  bool reported = false;  // the test build's last line came: the program ended by returning or exit
  bool failed = false;    // the failure was thrown
  std::size_t counted = 0;
};

// The host with its `nth` allocation failing; it ends by itself or is killed after 30 s.
SweepRun RunFailing(const std::vector<std::string>& args, std::size_t nth) {
  std::vector<std::string> argv = {TAVORIN_SHELL_HOST_FAILING_NEW};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::ProgramLimits limits;
  limits.limit = 30s;
  limits.environment = {"TAVORIN_FAIL_ALLOCATION=" + std::to_string(nth)};
  const testing_support::ProgramRun run = testing_support::RunProgram(argv, limits);
  SweepRun sweep{run.exitCode, run.out, run.err};
  const std::string prefix = "failing-new: ";
  const std::size_t at = sweep.err.rfind(prefix);
  if (at != std::string::npos && (at == 0 || sweep.err[at - 1] == '\n')) {
    std::istringstream last(sweep.err.substr(at + prefix.size()));
    std::string thrown;
    last >> sweep.counted >> thrown;
    sweep.reported = thrown == "failed" || thrown == "passed";
    sweep.failed = thrown == "failed";
    sweep.err.erase(at);
  }
  return sweep;
}

using shellext_test::Contents;
using shellext_test::Put;

// One operation's sweep: the registry file before, the one a clean run leaves, and the run's lines.
struct Operation {
  std::string option;  // --register or --unregister
  std::string result;  // the result line's start, "DllRegisterServer: "
  std::string before;
  std::string after;
};

// Names how a run ended, or "" when that ending is not one a run may have; checks the registry file.
std::string Ending(const Operation& operation, const SweepRun& run, const std::string& registry) {
  const std::string file = Contents(registry);
  const std::string ok = operation.result + "0x00000000\n";
  const std::string read_failed = "tavorinshell-host: cannot read the registry file " + registry + ": out of memory\n";
  const std::string write_failed =
      "tavorinshell-host: cannot write the registry file " + registry + ": out of memory\n";
  std::string ending;
  if (run.exit_code == 0 && run.out == ok && run.err.empty()) {
    ending = "success";
  } else if (run.exit_code == 3 && run.out == operation.result + "0x8007000E\n" && run.err.empty()) {
    ending = "result 0x8007000E, exit 3";
  } else if (run.exit_code == 7 && run.out.empty() && run.err == "tavorinshell-host: out of memory\n") {
    ending = "\"out of memory\", exit 7";
  } else if (run.exit_code == 7 && run.out.empty() && run.err == read_failed) {
    ending = "\"cannot read the registry file: out of memory\", exit 7";
  } else if (run.exit_code == 7 && run.out == ok && run.err == write_failed) {
    ending = "\"cannot write the registry file: out of memory\", exit 7";
  } else {
    ADD_FAILURE() << "exit " << run.exit_code << "\n[out]\n" << run.out << "[err]\n" << run.err;
    return "";
  }
  EXPECT_TRUE(run.reported) << "no last line of the test build";
  if (!run.failed) {
    EXPECT_EQ(ending, "success");
  }
  EXPECT_EQ(file, ending == "success" ? operation.after : operation.before) << ending;
  return ending;
}

// The registry files before and after a clean run of `option`: a registry with a key of another
// extension, unregistered or registered.
Operation Prepare(const std::string& dir, const std::string& option) {
  const std::string made = dir + "/made";
  Put(made, "tavorin-registry 1\nK 80000000 -4f74686572\n");
  Operation operation{option, option == "--register" ? "DllRegisterServer: " : "DllUnregisterServer: ", "", ""};
  if (option == "--unregister") {
    EXPECT_EQ(RunFailing({"--registry", made, "--register"}, 0).exit_code, 0);
  }
  operation.before = Contents(made);
  EXPECT_EQ(RunFailing({"--registry", made, option}, 0).exit_code, 0);
  operation.after = Contents(made);
  EXPECT_NE(operation.before, operation.after);
  std::filesystem::remove(made);
  return operation;
}

void Sweep(const std::string& option) {
  testing_support::TempDir dir;
  const Operation operation = Prepare(dir.Path(), option);
  if (::testing::Test::HasFailure()) return;
  constexpr std::size_t kWorkers = 4;
  std::vector<std::string> registries(kWorkers);
  for (std::size_t w = 0; w < kWorkers; ++w) {
    std::filesystem::create_directory(dir.Path() + "/worker" + std::to_string(w));
    registries[w] = dir.Path() + "/worker" + std::to_string(w) + "/registry";
  }
  Put(registries[0], operation.before);
  const SweepRun clean = RunFailing({"--registry", registries[0], option}, SIZE_MAX);
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  ASSERT_TRUE(clean.reported && !clean.failed);
  const std::size_t points = clean.counted + clean.counted / 10 + 10;
  std::vector<SweepRun> runs(points + 1);
  std::map<std::string, std::size_t> endings;
  // Each worker runs every kWorkers-th point, on a registry file of its own.
  for (std::size_t first = 1; first <= points && !::testing::Test::HasFailure(); first += kWorkers) {
    const std::size_t count = std::min(kWorkers, points + 1 - first);
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < count; ++w) {
      Put(registries[w], operation.before);
      workers.emplace_back([&, w, nth = first + w] {
        runs[nth] = RunFailing({"--registry", registries[w], option}, nth);
      });
    }
    for (auto& worker : workers) worker.join();
    for (std::size_t w = 0; w < count; ++w) {
      SCOPED_TRACE("allocation " + std::to_string(first + w) + " of " + std::to_string(clean.counted));
      ++endings[Ending(operation, runs[first + w], registries[w])];
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/worker" + std::to_string(w))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "registry" || name == "registry.lock") << "left behind: " << name;
      }
    }
  }
  std::string seen;
  for (const auto& [ending, number] : endings) seen += "\n  " + ending + ": " + std::to_string(number);
  std::printf("%s: %zu allocations in a clean run, %zu points; endings:%s\n", option.c_str(), clean.counted, points,
              seen.c_str());
}

TEST(HostSweep, EveryAllocationOfRegisteringFailsInTurn) { Sweep("--register"); }

TEST(HostSweep, EveryAllocationOfUnregisteringFailsInTurn) { Sweep("--unregister"); }

}  // namespace
