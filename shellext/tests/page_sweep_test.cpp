// Whole page runs of the extension in this process, as tavorinshell-host makes them (ShowPage: the data
// object, the extension's COM calls, the page's dialog, its worker and readers, the message loop and the
// tree read back), with one allocation failing, counted over every thread. Each run ends at once with the
// right page, the page with the reader's error, the page with a failed insertion, no page (with the
// extension's result), or the host's own allocation failing (the host's main ends with an error then).
// An exception that left the extension's threads or entry points would end this process instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "shellext/host/shell_host.hpp"
#include "shellext/tests/sample_page.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/failing_new.hpp"
#include "testing/recording_file_samples.hpp"

namespace {

using namespace std::chrono_literals;

// Far longer than any run takes; a run that waits for it has lost its message.
constexpr auto kPageTimeout = 30s;
constexpr auto kLongestRun = 10s;

struct Ended {
  shellhost::PageView page;
  bool host_failed = false;  // an allocation of the host's own steps threw out of ShowPage
  bool failed = false;       // the armed failure was thrown
  std::size_t allocations = 0;
  std::chrono::steady_clock::duration took{};
};

Ended RunWithFailure(shellhost::Extension& extension, const std::string& path, std::size_t nth) {
  Ended ended;
  const auto start = std::chrono::steady_clock::now();
  shellhost::ShowOptions options;
  options.timeout = kPageTimeout;
  {
    failing_new::ArmEveryThread(true);
    failing_new::FailNthAnywhere(nth == 0 ? SIZE_MAX : nth);
    try {
      ended.page = shellhost::ShowPage(extension, {path}, options);
    } catch (const std::bad_alloc&) {
      ended.host_failed = true;
    }
    ended.failed = failing_new::FailedAnywhere();
    ended.allocations = failing_new::CountedAnywhere();
    failing_new::FailNthAnywhere(0);
    failing_new::ArmEveryThread(false);
  }
  ended.took = std::chrono::steady_clock::now() - start;
  return ended;
}

struct Sample {
  std::string path;
  std::vector<std::string> tree;  // the page of a run without failures
};

// Checks one run's ending and names it.
std::string CheckEnding(const Sample& sample, const Ended& run) {
  EXPECT_LT(run.took, kLongestRun);
  if (run.host_failed) return "the host's own allocation failed (error exit)";
  const shellhost::PageView& page = run.page;
  if (page.pages == 0) {
    EXPECT_TRUE(page.get_class_object != 0 || page.create_instance != 0 || page.initialize != 0 ||
                page.add_pages != 0 || run.failed)
        << "no page without a reason";
    return "no page: Initialize " + shellhost::HresultText(page.initialize) + ", AddPages " +
           shellhost::HresultText(page.add_pages);
  }
  if (!page.filled) {
    // Only a dialog that could not be made leaves the page unfilled, and the run ends at once.
    EXPECT_EQ(page.status, "");
    EXPECT_TRUE(page.tree.empty());
    return "no dialog (error exit)";
  }
  const std::string name = sample.path.substr(sample.path.rfind('/') + 1);
  if (page.tree == sample.tree) {
    if (page.status == sample.path) return "the page";
    EXPECT_EQ(page.status, "");
    return "the page without its status text";
  }
  // The reader's own code for a read it had no memory for (22: the index block), or -1 when it ended
  // without a code or could not start.
  const std::string error = "  Failed to open file error: ";
  if (page.tree.size() == 2 && page.tree[0] == name && page.tree[1].rfind(error, 0) == 0) {
    EXPECT_TRUE(page.status == sample.path || page.status.empty()) << page.status;
    return "the reader's error (" + page.tree[1].substr(error.size()) + ")";
  }
  EXPECT_TRUE(shellext_test::IsSubsequence(page.tree, sample.tree)) << ::testing::PrintToString(page.tree);
  // The page names the item it could not add, the leaf under a file ("Encrypted file", the reader's
  // error) among them.
  const bool insertion =
      std::find(std::begin(shellext_test::kInsertionFailures), std::end(shellext_test::kInsertionFailures),
                page.status) != std::end(shellext_test::kInsertionFailures);
  EXPECT_TRUE(insertion) << page.status;
  return "an insertion failed: " + page.status;
}

TEST(PageSweep, EveryAllocationOfWholePageRunsFailsInTurn) {
  testing_support::TempDir dir;
  const auto paths = testing_support::WriteSampleFiles(dir.Path());
  const std::vector<Sample> samples{
      {paths[0], shellext_test::CamerasTree()},
      {paths[1], {"encrypted.tvn", "  Encrypted file"}},
      {paths[2], {"broken.tvn", "  Failed to open file error: 39"}},
  };
  shellhost::Extension extension(TAVORIN_SHELL_LIBRARY);
  ASSERT_TRUE(extension.Loaded()) << extension.Error();
  std::size_t tried = 0;
  for (const Sample& sample : samples) {
    RunWithFailure(extension, sample.path, 0);  // what a first run makes once
    const Ended clean = RunWithFailure(extension, sample.path, 0);
    ASSERT_EQ(CheckEnding(sample, clean), "the page");
    const std::size_t points = clean.allocations + clean.allocations / 10 + 10;
    std::map<std::string, int> endings;
    for (std::size_t nth = 1; nth <= points && !HasFailure(); ++nth) {
      SCOPED_TRACE(sample.path + ", allocation " + std::to_string(nth) + " of " + std::to_string(clean.allocations));
      const Ended run = RunWithFailure(extension, sample.path, nth);
      ++tried;
      const std::string ending = CheckEnding(sample, run);
      if (!run.failed) {
        EXPECT_EQ(ending, "the page");
      }
      ++endings[ending];
    }
    std::string seen;
    for (const auto& [ending, count] : endings) seen += "\n  " + ending + ": " + std::to_string(count);
    std::printf("%s: %zu allocations in a clean run; endings:%s\n", sample.path.c_str(), clean.allocations,
                seen.c_str());
    // A failure inside the reader reaches the page as the reader's error.
    EXPECT_GT(endings["the reader's error (-1)"], 0);
  }
  std::printf("points tried: %zu\n", tried);
}

}  // namespace
