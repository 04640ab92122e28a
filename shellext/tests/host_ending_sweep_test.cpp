// Whole runs of tavorinshell-host on a small sample file where its resources run out, each of which must end
// with an exit code from the host's table and its line: the page, the page with the reader's error, a page
// that names its failed insertion, or the host's own error line; never a signal, a line of the C library's,
// a time-out that was not one, or a page that shows nothing.
// - Under an address-space cap (prlimit --as; the host built without sanitizers), in 4 KiB steps across
//   the caps where its threads stop starting: from just below the lowest cap that shows any page (the
//   page's worker cannot start there) to just above the lowest cap that shows the whole page (the reader's
//   thread starts from there on). Near each of those edges a thread's stack no longer fits while the
//   program still runs, and what the failed start needs then may fail too. The edges move with the build
//   and the machine, so they are found by bisection first, once for all the parts (shared_edge.hpp).
// - With each allocation of the host's main thread failing in turn (the page's dialog among them).
// - With every allocation of the process from the nth on failing (the C allocator preloaded; the host
//   built without sanitizers), for each n in turn.
// Both sweeps are split into several tests that run on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shellext/file/file_read.hpp"
#include "shellext/tests/sample_page.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/failing_malloc_run.hpp"
#include "testing/program_run.hpp"
#include "testing/recording_file_samples.hpp"
#include "testing/shared_edge.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kStep = 4096;
constexpr std::uint64_t kMargin = 64 * 1024;  // swept beyond each edge
constexpr std::uint64_t kLowest = 1 << 20;    // the host cannot even be loaded under this cap
constexpr std::uint64_t kHighest = std::uint64_t{512} << 20;
constexpr int kCapParts = 8;
constexpr int kAllocationParts = 2;
constexpr int kMallocParts = 2;

// The reader's codes for a read it had no memory for: the index block, a frame buffer of any list, and
// -1 for a reading that could not start or ended without a code.
std::vector<int> OutOfMemoryCodes() {
  std::vector<int> codes{-1, file::kReadIndexFailed};
  for (std::size_t list = 0; list < file::kFrameListCount; ++list) {
    codes.push_back(file::FrameReadFailedCode(static_cast<file::FrameList>(list)));
  }
  return codes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "[no newline]");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// What a run of the failing-allocation host says last on standard error: "failing-new: COUNT failed|passed".
constexpr const char* kCountLine = "failing-new: ";

class HostEndingSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { path_ = testing_support::WriteSampleFiles(dir_.Path()).front(); }

  // Names the run's ending; empty when it is none of the host's documented endings.
  std::string Classify(const testing_support::ProgramRun& run) const {
    const std::string host = "tavorinshell-host: ";
    if (run.exitCode == 0 && run.err.empty()) {
      const std::vector<std::string> lines = Lines(run.out);
      const std::vector<std::string>& tree = shellext_test::CamerasTree();
      const std::string status_label = "status: ";
      if (lines.empty() || lines[0].rfind(status_label, 0) != 0) return "";
      const std::string status = lines[0].substr(status_label.size());
      const std::vector<std::string> shown(lines.begin() + 1, lines.end());
      // The status text may be missing (it has no failure text of its own) but never together with the
      // tree.
      const bool own_status = status == path_ || (status.empty() && !shown.empty());
      if (own_status && shown == tree) return status.empty() ? "the page without its status text" : "the page";
      for (const int code : OutOfMemoryCodes()) {
        if (own_status &&
            shown == std::vector<std::string>{tree[0], "  Failed to open file error: " + std::to_string(code)}) {
          return "the reader's error (" + std::to_string(code) + ")";
        }
      }
      // A page whose insertion failed says which (the reader's error under the file among them), and
      // shows what it could insert besides.
      if (std::find(std::begin(shellext_test::kInsertionFailures), std::end(shellext_test::kInsertionFailures),
                    status) != std::end(shellext_test::kInsertionFailures) &&
          shellext_test::IsSubsequence(shown, tree)) {
        return "an insertion failed";
      }
    } else if (run.exitCode == 2 && run.out.empty() && run.err.rfind(host, 0) == 0 &&
               run.err.find('\n') == run.err.size() - 1) {
      return "the library was not loaded (exit 2)";
    } else if (run.exitCode == 4 && run.out.empty() && run.err == host + "the page could not be shown\n") {
      return "the page could not be shown (exit 4)";
    } else if (run.exitCode == 4 && run.err.empty() && run.out.rfind("no page: ", 0) == 0) {
      return "no page (exit 4)";
    } else if (run.exitCode == 7 && run.out.empty() && run.err == host + "out of memory\n") {
      return "out of memory (exit 7)";
    }
    return "";
  }

  // The same, a failure when the ending is none of the documented ones.
  std::string Ending(const std::string& what, const testing_support::ProgramRun& run) {
    const std::string ending = Classify(run);
    if (!ending.empty()) return ending;
    ADD_FAILURE() << what << ": exit " << run.exitCode << "\n[out]\n" << run.out << "[err]\n" << run.err;
    return "exit " + std::to_string(run.exitCode);
  }

  // Runs part GetParam() of `parts` of the points first..last (both included), printing the endings as
  // ranges of points.
  template <class RunPoint>
  std::map<std::string, int> Sweep(std::uint64_t first, std::uint64_t last, std::uint64_t step, int parts,
                                   RunPoint run_point) {
    const std::uint64_t count = (last - first) / step + 1;
    const std::uint64_t begin = count * static_cast<std::uint64_t>(GetParam()) / parts;
    const std::uint64_t end = count * static_cast<std::uint64_t>(GetParam() + 1) / parts;
    std::map<std::string, int> endings;
    std::string previous;
    std::uint64_t since = 0;
    const auto print = [&](std::uint64_t until) {
      std::printf("  %llu..%llu: %s\n", static_cast<unsigned long long>(since), static_cast<unsigned long long>(until),
                  previous.c_str());
    };
    for (std::uint64_t i = begin; i < end; ++i) {
      const std::uint64_t point = first + i * step;
      const std::string ending = run_point(point);
      ++endings[ending];
      if (ending == previous) continue;
      if (!previous.empty()) print(point - step);
      previous = ending;
      since = point;
    }
    if (!previous.empty()) print(first + (end - 1) * step);
    for (const auto& [ending, n] : endings) std::printf("%s: %d\n", ending.c_str(), n);
    return endings;
  }

  testing_support::TempDir dir_;
  std::string path_;
};

class AddressSpaceSweep : public HostEndingSweep {
 protected:
  testing_support::ProgramRun Run(std::uint64_t cap) {
    testing_support::ProgramLimits limits;
    limits.limit = 30s;  // the host's own time-out is 10 s
    return testing_support::RunProgram(
        {TAVORIN_PRLIMIT, "--as=" + std::to_string(cap), "--", TAVORIN_SHELL_HOST_PLAIN_PATH, "--timeout", "10", path_},
        limits);
  }

  // The lowest cap (in steps) whose run ends as `wanted` says, between a cap that does not and one that
  // does, shared by the parts under `name`. Far below the window the program cannot even be loaded (the
  // dynamic loader's error), so these runs are not held to the host's endings.
  template <class Wanted>
  std::uint64_t LowestCap(const std::string& name, std::uint64_t low, std::uint64_t high, Wanted wanted) {
    const auto wanted_at = [&](std::uint64_t cap) { return wanted(Classify(Run(cap))); };
    return testing_support::SharedLowestWanted(name, low, high, kStep, wanted_at, [&] {
      EXPECT_FALSE(wanted_at(low)) << "--as=" << low;
      EXPECT_TRUE(wanted_at(high)) << "--as=" << high;
    });
  }
};

TEST_P(AddressSpaceSweep, EveryCapEndsWithADocumentedExit) {
  // Below the first edge no page is shown; from the second on the whole page is.
  const std::uint64_t any_page = LowestCap("host_any_page_cap", kLowest, kHighest, [](const std::string& e) {
    return e == "the page" || e.rfind("the reader's error", 0) == 0;
  });
  const std::uint64_t whole_page = LowestCap("host_whole_page_cap", any_page - kStep, kHighest,
                                             [](const std::string& e) { return e == "the page"; });
  ASSERT_FALSE(HasFailure());
  std::printf("any page from --as=%llu, the whole page from --as=%llu; steps of %llu\n",
              static_cast<unsigned long long>(any_page), static_cast<unsigned long long>(whole_page),
              static_cast<unsigned long long>(kStep));
  Sweep(any_page - kMargin, whole_page + kMargin, kStep, kCapParts,
        [this](std::uint64_t cap) { return Ending("--as=" + std::to_string(cap), Run(cap)); });
}

INSTANTIATE_TEST_SUITE_P(Part, AddressSpaceSweep, ::testing::Range(0, kCapParts));

class AllocationSweep : public HostEndingSweep {
 protected:
  // The run with the nth allocation of the host's main thread failing, without the count line.
  testing_support::ProgramRun Run(std::uint64_t nth, std::uint64_t* counted = nullptr, bool* failed = nullptr) {
    testing_support::ProgramLimits limits;
    limits.limit = 30s;
    limits.environment = {"TAVORIN_FAIL_ALLOCATION=" + std::to_string(nth)};
    testing_support::ProgramRun run =
        testing_support::RunProgram({TAVORIN_SHELL_HOST_FAILING_NEW, "--timeout", "10", path_}, limits);
    const std::size_t at = run.err.rfind(kCountLine);
    EXPECT_NE(at, std::string::npos) << "the run did not end by returning from main";
    if (at != std::string::npos) {
      const std::string line = run.err.substr(at + std::strlen(kCountLine));
      if (counted != nullptr) *counted = std::strtoull(line.c_str(), nullptr, 10);
      if (failed != nullptr) *failed = line.find("failed") != std::string::npos;
      run.err.erase(at);
    }
    return run;
  }
};

TEST_P(AllocationSweep, EveryAllocationOfTheMainThreadFailsInTurn) {
  std::uint64_t count = 0;
  bool failed = true;
  ASSERT_EQ(Classify(Run(UINT64_MAX / 2, &count, &failed)), "the page");
  ASSERT_FALSE(failed);
  ASSERT_GT(count, 0u);
  std::printf("%llu allocations on the main thread\n", static_cast<unsigned long long>(count));
  Sweep(1, count, 1, kAllocationParts, [this](std::uint64_t nth) {
    bool failed_here = false;
    const auto run = Run(nth, nullptr, &failed_here);
    EXPECT_TRUE(failed_here) << "allocation " << nth;
    return Ending("allocation " + std::to_string(nth), run);
  });
}

INSTANTIATE_TEST_SUITE_P(Part, AllocationSweep, ::testing::Range(0, kAllocationParts));

class MallocFromSweep : public HostEndingSweep {
 protected:
  // The run with every allocation from the nth on failing (0: none); `counted`: the allocations counted.
  testing_support::ProgramRun Run(std::uint64_t nth, std::uint64_t* counted = nullptr) {
    testing_support::ProgramLimits limits;
    limits.limit = 30s;
    const testing_support::FailingMallocRun run = testing_support::RunWithFailingMalloc(
        FAILING_MALLOC_PATH, {TAVORIN_SHELL_HOST_PLAIN_PATH, "--timeout", "10", path_}, {nth, true}, limits);
    if (counted != nullptr) {
      EXPECT_TRUE(run.counted) << "no count";
      *counted = run.allocations;
    }
    return run.run;
  }
};

TEST_P(MallocFromSweep, EveryAllocationFromOneOnFails) {
  std::uint64_t count = 0;
  ASSERT_EQ(Classify(Run(0, &count)), "the page");
  ASSERT_GT(count, 0u);
  std::printf("%llu allocations in a whole run\n", static_cast<unsigned long long>(count));
  // One more: a run that allocates more than the clean one (a failure's own text) is failed there too.
  Sweep(1, count + 1, 1, kMallocParts,
        [this](std::uint64_t nth) { return Ending("from allocation " + std::to_string(nth), Run(nth)); });
}

INSTANTIATE_TEST_SUITE_P(Part, MallocFromSweep, ::testing::Range(0, kMallocParts));

}  // namespace
