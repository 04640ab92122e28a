/*
 * Installs hand-built lock trees into the shared statics, captures what each report prints and
 * compares it exactly, and checks that Mutex is recursive whether it is named or not.
 */
#include "lockscope/lockscope.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/capture_stdout.hpp"

namespace {

using lockscope::LockNode;

LockNode N(std::uint64_t id, std::vector<LockNode> children = {}, const char* name = nullptr) {
  return LockNode{id, name, std::move(children)};
}

// Installs one root per thread into the process-wide trees for the duration of a test.
class LockTrees : public ::testing::Test {
 protected:
  void Set(std::vector<std::vector<LockNode>> threads) {
    auto statics = lockscope::GetGraphStatics();
    std::lock_guard lock(statics->mutex_);
    statics->threads_.clear();
    // Roots get id 0 and are never reported, so only the given trees show.
    for (auto& trees : threads) statics->threads_.push_back(N(0, std::move(trees)));
  }
  // The statics are process-wide, so clearing them keeps trees from reaching later tests.
  void TearDown() override { Set({}); }

  static std::string Output(const std::function<void()>& report) {
    testing_support::CaptureStdout capture;
    report();
    return capture.Text();
  }
};

TEST_F(LockTrees, ReportsWithNothingRecordedPrintOnlyHeadings) {
  Set({});
  EXPECT_EQ(Output(lockscope::PrintPotentialDeadlocks), "Potential Deadlocks\n\n");
  EXPECT_EQ(Output(lockscope::PrintMutexNames), "Mutex Names\n");
  EXPECT_EQ(Output(lockscope::PrintThreads), "");
}

struct DeadlockCase {
  const char* label;
  std::vector<std::vector<LockNode>> threads;
  const char* expected;
};

TEST_F(LockTrees, PotentialDeadlocks) {
  // A cycle is listed once from every vertex leading into it, without its closing vertex except
  // for a self re-lock; hence the outside 9 gets a line of its own.
  const std::vector<DeadlockCase> cases = {
      {"opposite order on two threads", {{N(1, {N(2)})}, {N(2, {N(1)})}}, "Potential Deadlocks\n1 2 \n2 1 \n\n"},
      {"no cycle", {{N(1, {N(2), N(3)})}}, "Potential Deadlocks\n\n"},
      {"re-lock while held", {{N(7, {N(7)})}}, "Potential Deadlocks\n7 7 \n\n"},
      {"three-mutex cycle reached from outside",
       {{N(9, {N(1, {N(2, {N(3, {N(1)})})})})}},
       "Potential Deadlocks\n9 1 2 3 \n1 2 3 \n2 3 1 \n3 1 2 \n\n"},
      {"duplicate edges count once",
       {{N(1, {N(2)}), N(1, {N(2)})}, {N(2, {N(1)})}},
       "Potential Deadlocks\n1 2 \n2 1 \n\n"},
  };
  // Set replaces the trees, so each case runs alone; the label names a failing case.
  for (const auto& c : cases) {
    Set(c.threads);
    EXPECT_EQ(Output(lockscope::PrintPotentialDeadlocks), c.expected) << c.label;
  }
}

TEST_F(LockTrees, ThreadTreeLayout) {
  Set({{N(100, {N(200, {N(300), N(400)}), N(500)})}, {N(0, {N(12)})}});
  EXPECT_EQ(Output(lockscope::PrintThreads),
            "Thread 1\n"
            "100 -> 200 -> 300 \n"
            "              400 \n"
            "       500 \n"
            "\n"
            "Thread 2\n"
            "0 -> 12 \n"  // an id of 0 has no digits: its children indent by 4
            "\n");
}

TEST_F(LockTrees, MutexNamesListEachIdOnceWithTheFirstName) {
  // 8 has no name and is left out; the later names for 5 and 6 are ignored.
  Set({{N(5, {N(6, {}, "b"), N(5, {}, "a-again")}, "a")}, {N(6, {N(8)}, "b-again")}});
  EXPECT_EQ(Output(lockscope::PrintMutexNames), "Mutex Names\n5 a\n6 b\n");
}

TEST_F(LockTrees, RemoveRecursiveLocksDropsReentrantSubtrees) {
  // The inner 1 re-locks 1, so it goes together with its child 3; the inner 5 goes while its
  // sibling 6 stays.
  Set({{N(1, {N(2, {N(1, {N(3)}), N(4)})})}, {N(5, {N(5), N(6)})}});
  lockscope::RemoveRecursiveLocks();
  EXPECT_EQ(Output(lockscope::PrintThreads), "Thread 1\n1 -> 2 -> 4 \n\nThread 2\n5 -> 6 \n\n");
}

TEST(LockscopeMutex, NamedAndUnnamedAreRecursive) {
  lockscope::Mutex named("cli::Connection::mutex_");
  lockscope::Mutex unnamed;
  for (lockscope::Mutex* m : {&named, &unnamed}) {
    m->lock();
    // Succeeds on the holding thread because the mutex is recursive; after both unlocks another
    // thread can take it.
    EXPECT_TRUE(m->try_lock());
    m->unlock();
    m->unlock();
    bool taken_elsewhere = false;
    std::thread([&] {
      taken_elsewhere = m->try_lock();
      if (taken_elsewhere) m->unlock();
    }).join();
    EXPECT_TRUE(taken_elsewhere);
  }
}

}  // namespace
