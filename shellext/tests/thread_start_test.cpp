// Whole page runs of the extension in this process (ShowPage, as tavorinshell-host makes them) whose
// threads cannot start: the page's worker, or the readers it starts. The page then shows the reader's
// error for each file whose reading could not start, and nothing ends the process. With each allocation
// of the run failing in turn as well, every run ends at once with that page (or a part of it that names
// its failed insertion), no page, no dialog, or the host's own allocation failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "shellext/host/shell_host.hpp"
#include "shellext/tests/sample_page.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_thread_start.hpp"
#include "testing/recording_file_samples.hpp"

namespace {

using namespace std::chrono_literals;

// Far longer than any run takes; a run that waits for it has lost its message (and is not filled).
constexpr auto kPageTimeout = 30s;
constexpr const char* kStatus = "2 Tavorin items";
constexpr const char* kNoStart = "  Failed to open file error: -1";

// Thread starts of a page run over two files: the worker first, then one reader per file in their order.
constexpr std::size_t kWorker = 1;
constexpr std::size_t kFirstReader = 2;
constexpr std::size_t kSecondReader = 3;

class PageThreadStart : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto paths = testing_support::WriteSampleFiles(dir_.Path());
    files_ = {paths[1], paths[2]};  // encrypted.tvn, broken.tvn: short trees, one reader each
  }

  struct Run {
    shellhost::PageView page;
    bool host_failed = false;  // an allocation of the host's own steps threw out of ShowPage
    bool failed = false;       // the armed allocation failure was thrown
    std::size_t threads = 0;   // thread starts tried
  };

  // Shows the page with the thread starts from `nth` refused (or only the nth), and the `allocation`th
  // allocation of the run, counted over every thread, failing (0: none).
  Run Show(std::size_t nth, bool from_nth_on, std::size_t allocation = 0) {
    Run run;
    shellhost::ShowOptions options;
    options.timeout = kPageTimeout;
    {
      const failing_thread_start::Armed refused(nth, from_nth_on);
      failing_new::ArmEveryThread(true);
      failing_new::FailNthAnywhere(allocation == 0 ? SIZE_MAX : allocation);
      try {
        run.page = shellhost::ShowPage(extension_, files_, options);
      } catch (const std::bad_alloc&) {
        run.host_failed = true;
      }
      run.failed = failing_new::FailedAnywhere();
      failing_new::FailNthAnywhere(0);
      failing_new::ArmEveryThread(false);
      run.threads = failing_thread_start::Started();
    }
    return run;
  }

  testing_support::TempDir dir_;
  std::vector<std::string> files_;
  shellhost::Extension extension_{TAVORIN_SHELL_LIBRARY};
};

TEST_F(PageThreadStart, AFileWhoseReadingCannotStartShowsTheReadersError) {
  ASSERT_TRUE(extension_.Loaded()) << extension_.Error();
  const Run clean = Show(0, false);
  ASSERT_TRUE(clean.page.filled);
  EXPECT_EQ(clean.page.tree, (std::vector<std::string>{"encrypted.tvn", "  Encrypted file", "broken.tvn",
                                                       "  Failed to open file error: 39"}));
  ASSERT_EQ(Show(SIZE_MAX, false).threads, 3u) << "the worker and one reader per file";

  struct Case {
    const char* refused;
    std::size_t nth;
    bool from_nth_on;
    std::vector<std::string> tree;
  };
  const Case cases[] = {
      {"the worker", kWorker, false, {"encrypted.tvn", kNoStart, "broken.tvn", kNoStart}},
      {"the first reader",
       kFirstReader,
       false,
       {"encrypted.tvn", kNoStart, "broken.tvn", "  Failed to open file error: 39"}},
      {"the second reader", kSecondReader, false, {"encrypted.tvn", "  Encrypted file", "broken.tvn", kNoStart}},
      {"every reader", kFirstReader, true, {"encrypted.tvn", kNoStart, "broken.tvn", kNoStart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    const Run run = Show(c.nth, c.from_nth_on);
    EXPECT_TRUE(run.page.filled);
    EXPECT_EQ(run.page.status, kStatus);
    EXPECT_EQ(run.page.tree, c.tree);
  }
}

// The worker refused, or every reader refused: with each allocation failing in turn as well.
class PageThreadStartSweep : public PageThreadStart, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PageThreadStartSweep, EachAllocationFailsInTurn) {
  ASSERT_TRUE(extension_.Loaded()) << extension_.Error();
  const std::vector<std::string> expected{"encrypted.tvn", kNoStart, "broken.tvn", kNoStart};
  std::map<std::string, int> endings;
  std::size_t allocation = 1;
  for (; allocation < 100000 && !HasFailure(); ++allocation) {
    SCOPED_TRACE("allocation " + std::to_string(allocation));
    const Run run = Show(GetParam(), true, allocation);
    const shellhost::PageView& page = run.page;
    std::string ending;
    if (run.host_failed) {
      ending = "the host's own allocation failed";
    } else if (page.pages == 0) {
      EXPECT_TRUE(page.initialize != 0 || page.add_pages != 0 || page.create_instance != 0 || run.failed);
      ending = "no page";
    } else if (!page.dialog) {
      EXPECT_EQ(page.status, "");
      EXPECT_TRUE(page.tree.empty());
      ending = "no dialog";
    } else {
      EXPECT_TRUE(page.filled) << "the page's message was lost";
      EXPECT_TRUE(shellext_test::IsSubsequence(page.tree, expected)) << ::testing::PrintToString(page.tree);
      if (page.tree == expected && page.status == kStatus) {
        ending = "the page with the readers' errors";
      } else {
        // A failed insertion is named: a file's item, or the reader's error under it.
        EXPECT_TRUE(page.status == kStatus || page.status.empty() || page.status == "FAILED to add file item" ||
                    page.status == "FAILED to add file error item")
            << page.status;
        ending = "a part of the page, status \"" + page.status + "\"";
      }
    }
    ++endings[ending];
    if (!run.failed) {
      EXPECT_EQ(ending, "the page with the readers' errors");
      break;
    }
  }
  std::string seen;
  for (const auto& [ending, count] : endings) seen += "\n  " + ending + ": " + std::to_string(count);
  std::printf("thread starts refused from %zu on; %zu allocations; endings:%s\n", GetParam(), allocation - 1,
              seen.c_str());
}

INSTANTIATE_TEST_SUITE_P(RefusedFrom, PageThreadStartSweep, ::testing::Values(kWorker, kFirstReader),
                         [](const auto& info) { return info.param == kWorker ? "Worker" : "Readers"; });

}  // namespace
