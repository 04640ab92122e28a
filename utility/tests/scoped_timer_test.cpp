/*
 * Checks ScopedTimer's reporting rule: a timer prints "name elapsed" on one line once the elapsed
 * time reaches its threshold, either when Stop is called or when the scope ends, and prints at
 * most once. Output is captured from stdout and matched by pattern, because the elapsed number
 * varies.
 */
#include "utility/scoped_timer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <thread>

#include "testing/capture_stdout.hpp"

namespace {

// One hour in the timer's threshold unit (microseconds), long enough that no test step can reach
// it.
constexpr std::uint64_t kHour = 3600ULL * 1000 * 1000;

TEST(ScopedTimer, ThresholdZeroReportsOnceOnDestruction) {
  testing_support::CaptureStdout out;
  { ScopedTimer timer("load index", 0); }
  EXPECT_TRUE(std::regex_match(out.Text(), std::regex("load index [0-9]+\n"))) << out.Text();
}

TEST(ScopedTimer, ScopeEndingBeforeThresholdPrintsNothing) {
  testing_support::CaptureStdout out;
  {
    ScopedTimer timer("fast", kHour);
    // Stopping long before the threshold prints nothing and, as the empty text shows, the
    // destructor stays silent too.
    timer.Stop();
  }
  EXPECT_EQ(out.Text(), "");
}

TEST(ScopedTimer, StopAfterThresholdReportsAndSilencesDestructor) {
  testing_support::CaptureStdout out;
  {
    ScopedTimer timer("step", 0);
    timer.Stop();
    EXPECT_TRUE(std::regex_match(out.Text(), std::regex("step [0-9]+\n"))) << out.Text();
    // A second Stop after a report adds nothing.
    timer.Stop();
  }
  EXPECT_TRUE(std::regex_match(out.Text(), std::regex("step [0-9]+\n"))) << out.Text();
}

TEST(ScopedTimer, StopBelowThresholdStaysArmedForDestructor) {
  constexpr std::uint64_t kThresholdUs = 30000;
  testing_support::CaptureStdout out;
  {
    ScopedTimer timer("slow", kThresholdUs);
    timer.Stop();
    EXPECT_EQ(out.Text(), "");
    // Sleeping past the threshold makes the destructor report, so an early Stop below the
    // threshold does not disarm the timer.
    std::this_thread::sleep_for(std::chrono::microseconds(kThresholdUs + 5000));
  }
  std::smatch match;
  const std::string text = out.Text();
  ASSERT_TRUE(std::regex_match(text, match, std::regex("slow ([0-9]+)\n"))) << text;
  EXPECT_GE(std::stoull(match[1].str()), kThresholdUs);
}

}  // namespace
