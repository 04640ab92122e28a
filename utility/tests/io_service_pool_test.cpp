#include "utility/io_service_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "testing/capture_stdout.hpp"
#include "testing/failing_new.hpp"
#include "testing/failing_thread_start.hpp"
#include "utility/thread_name.hpp"

namespace {

using utility::IoServicePool;
using utility::ProcessorPinning;

constexpr auto kWait = std::chrono::seconds(10);
const IoServicePool::Hook kNothing = [] {};

// Records which processor each worker thread was pinned to, in pinning order.
struct PinRecorder {
  std::mutex mutex;
  std::vector<std::pair<std::thread::id, unsigned>> pins;

  ProcessorPinning Pinning(unsigned processors, bool succeed = true) {
    ProcessorPinning pinning;
    pinning.processor_count = [processors] { return processors; };
    pinning.pin = [this, succeed](std::thread& thread, unsigned processor) {
      std::lock_guard<std::mutex> lock(mutex);
      pins.emplace_back(thread.get_id(), processor);
      return succeed;
    };
    return pinning;
  }
};

// Pins nothing and reports success: for tests where placement does not matter.
ProcessorPinning NoPinning() {
  ProcessorPinning pinning;
  pinning.processor_count = [] { return 1U; };
  pinning.pin = [](std::thread&, unsigned) { return true; };
  return pinning;
}

// Runs a handler on the context and returns the id of the thread that ran it.
std::thread::id RunOn(boost::asio::io_context& context) {
  std::promise<std::thread::id> ran;
  auto future = ran.get_future();
  boost::asio::post(context, [&ran] { ran.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(future.wait_for(kWait), std::future_status::ready);
  return future.get();
}

TEST(IoServicePool, InvalidSizesThrowBeforeAnyThreadStarts) {
  struct Case {
    std::size_t contexts;
    std::size_t threads;
    const char* message;
  };
  const Case cases[] = {
      {0, 2, "Invalid number of ioservices"},
      {2, 0, "Invalid number of ioservice threads"},
      {0, 0, "Invalid number of ioservices"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::atomic<int> started{0};
    PinRecorder recorder;
    try {
      IoServicePool pool(
          c.contexts, c.threads, [&] { ++started; }, kNothing, recorder.Pinning(4));
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(recorder.pins.empty());
  }
}

TEST(IoServicePool, HandsOutContextsInTurnAndRefusesAfterDestroy) {
  PinRecorder recorder;
  IoServicePool pool(2, 1, kNothing, kNothing, recorder.Pinning(2));
  boost::asio::io_context* first = &pool.GetIoService();
  boost::asio::io_context* second = &pool.GetIoService();
  EXPECT_NE(first, second);
  EXPECT_EQ(&pool.GetIoService(), first);
  EXPECT_EQ(&pool.GetIoService(), second);
  EXPECT_EQ(&pool.GetIoService(), first);

  pool.Destroy();
  try {
    pool.GetIoService();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "IoServicePool used after Destroy");
  }
  pool.Destroy();  // a second shutdown, and the destructor's, find nothing left to do
}

TEST(IoServicePool, WorkersAreNumberedAcrossContextsAndRunHooks) {
  std::mutex mutex;
  std::map<std::string, std::string> kernel_names;  // full name -> name the kernel holds
  std::atomic<int> stopped{0};
  auto on_start = [&] {
    char kernel[32] = {};
    pthread_getname_np(pthread_self(), kernel, sizeof kernel);
    std::lock_guard<std::mutex> lock(mutex);
    kernel_names[utility::GetThreadName()] = kernel;
  };
  PinRecorder recorder;
  IoServicePool pool(
      2, 2, on_start, [&] { ++stopped; }, recorder.Pinning(8));
  // A handler on each context proves its workers are running.
  RunOn(pool.GetIoService());
  RunOn(pool.GetIoService());
  EXPECT_EQ(stopped, 0) << "the stop hook runs only after the shutdown";
  pool.Destroy();

  EXPECT_EQ(stopped, 4);
  const std::map<std::string, std::string> expected = {
      {"utility::IoServicePool::IoServicePool0", ":IoServicePool0"},
      {"utility::IoServicePool::IoServicePool1", ":IoServicePool1"},
      {"utility::IoServicePool::IoServicePool2", ":IoServicePool2"},
      {"utility::IoServicePool::IoServicePool3", ":IoServicePool3"},
  };
  EXPECT_EQ(kernel_names, expected);
}

// A failure half-way through construction (here from the pinning, as when a thread cannot be started)
// leaves the constructor as an exception after the workers already started have been shut down.
TEST(IoServicePool, FailedConstructionShutsDownStartedWorkers) {
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  ProcessorPinning pinning = NoPinning();
  int pins = 0;
  pinning.pin = [&pins](std::thread&, unsigned) {
    if (++pins == 3) throw std::runtime_error("cannot start");
    return true;
  };
  try {
    IoServicePool pool(
        2, 2, [&] { ++started; }, [&] { ++stopped; }, pinning);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot start");
  }
  EXPECT_EQ(started, 3);
  EXPECT_EQ(stopped, 3);
}

// A worker that the system refuses to start (each of the four in turn, alone or with every start after
// it), while each allocation of the construction fails in turn besides: the constructor ends with the
// error (the refusal's std::system_error, or std::bad_alloc), and every worker that did start has run its
// stop hook and been joined, however far its start had come when the construction gave up (the start
// hook lingers a little, so that the tear-down meets workers at different points of their start).
TEST(IoServicePool, WorkerThatCannotStartEndsConstructionAndStopsTheOthers) {
  for (std::size_t refused = 1; refused <= 4; ++refused) {
    for (const bool from_refused_on : {false, true}) {
      std::size_t n = 1;
      for (; n < 1000; ++n) {
        SCOPED_TRACE("start " + std::to_string(refused) + (from_refused_on ? " on" : "") + ", allocation " +
                     std::to_string(n));
        std::atomic<int> started{0};
        std::atomic<int> stopped{0};
        std::string raised;
        bool failed = false;
        {
          const failing_thread_start::Armed refusing(refused, from_refused_on);
          failing_new::FailNth(n);
          {
            const failing_new::Armed armed;
            raised = failing_thread_start::WhatStartThrew([&] {
              IoServicePool pool(
                  2, 2, [&started] { std::this_thread::sleep_for(std::chrono::microseconds(100 * (++started % 3))); },
                  [&stopped] { ++stopped; }, NoPinning());
            });
          }
          failed = failing_new::Failed();
          failing_new::FailNth(0);
        }
        EXPECT_EQ(stopped.load(), started.load());
        EXPECT_LT(started.load(), static_cast<int>(refused));
        if (!failed) {
          EXPECT_EQ(raised, "refused");
          EXPECT_EQ(started.load(), static_cast<int>(refused) - 1);
          break;
        }
        EXPECT_TRUE(raised == "refused" || raised == "std::bad_alloc") << raised;
      }
      EXPECT_GT(n, 1u);
      EXPECT_LT(n, 1000u);
    }
  }
}

// An empty hook would throw std::bad_function_call on every worker, which the pool reports like a
// throwing hook; skipped, the workers start, serve and stop without a word.
TEST(IoServicePool, EmptyHooksAreSkipped) {
  testing_support::CaptureStdout out;
  IoServicePool pool(1, 2, IoServicePool::Hook(), IoServicePool::Hook(), NoPinning());
  EXPECT_NE(RunOn(pool.GetIoService()), std::this_thread::get_id());
  pool.Destroy();
  EXPECT_EQ(out.Text(), "");
}

// All workers of one context share a processor; the contexts take the processors in turn.
TEST(IoServicePool, PinsEachContextsWorkersToOneProcessorInTurn) {
  struct Case {
    std::size_t contexts;
    std::size_t threads;
    unsigned processors;
    std::vector<unsigned> expected;
  };
  const Case cases[] = {
      {5, 1, 3, {0, 1, 2, 0, 1}},
      {2, 2, 3, {0, 0, 1, 1}},
      {3, 1, 1, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.contexts) + "x" + std::to_string(c.threads) + " on " + std::to_string(c.processors));
    PinRecorder recorder;
    IoServicePool pool(c.contexts, c.threads, kNothing, kNothing, recorder.Pinning(c.processors));
    std::map<std::thread::id, unsigned> processor_of;
    std::vector<unsigned> order;
    for (const auto& [id, processor] : recorder.pins) {
      processor_of[id] = processor;
      order.push_back(processor);
    }
    EXPECT_EQ(order, c.expected);
    for (std::size_t i = 0; i < c.contexts; ++i) {
      const auto runner = RunOn(pool.GetIoService());
      ASSERT_EQ(processor_of.count(runner), 1U);
      EXPECT_EQ(processor_of[runner], i % c.processors) << "context " << i;
    }
  }
}

TEST(IoServicePool, AffinityFailureIsReportedAndWorkerRunsUnpinned) {
  testing_support::CaptureStdout out;
  PinRecorder recorder;
  IoServicePool pool(2, 1, kNothing, kNothing, recorder.Pinning(4, false));
  RunOn(pool.GetIoService());
  RunOn(pool.GetIoService());
  pool.Destroy();
  EXPECT_EQ(out.Text(),
            "IoServicePool::IoServicePool() SetThreadAffinityMask failed 0\n"
            "IoServicePool::IoServicePool() SetThreadAffinityMask failed 1\n");
}

// A handler that became ready while the pool was stopping is not lost: the shutdown runs it on the
// calling thread.
TEST(IoServicePool, DestroyRunsHandlersLeftReadyOnTheCallingThread) {
  IoServicePool pool(1, 1, kNothing, kNothing, NoPinning());
  boost::asio::io_context& context = pool.GetIoService();

  std::promise<void> blocker_started;
  std::promise<void> release_blocker;
  boost::asio::post(context, [&, released = release_blocker.get_future()] {
    blocker_started.set_value();
    released.wait();
  });
  ASSERT_EQ(blocker_started.get_future().wait_for(kWait), std::future_status::ready);
  std::thread::id late_runner;
  boost::asio::post(context, [&] { late_runner = std::this_thread::get_id(); });

  std::thread releaser([&] {
    while (!context.stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release_blocker.set_value();
  });
  pool.Destroy();
  releaser.join();
  EXPECT_EQ(late_runner, std::this_thread::get_id());
}

TEST(IoServicePool, ThrowingHandlerIsReportedOnStandardErrorAndContextKeepsRunning) {
  // Standard output carries a program's results; the report must not mix with them.
  testing_support::CaptureStdout results;
  testing_support::CaptureStderr out;
  const auto reported = IoServicePool::ReportedThrows();
  IoServicePool pool(1, 1, kNothing, kNothing, NoPinning());
  boost::asio::io_context& context = pool.GetIoService();
  boost::asio::post(context, [] { throw std::runtime_error("boom"); });
  RunOn(context);
  pool.Destroy();
  EXPECT_EQ(out.Text(), "utility::IoServicePool handler threw: boom\n");
  EXPECT_EQ(results.Text(), "");
  EXPECT_EQ(IoServicePool::ReportedThrows(), reported + 1);
}

// A throw that nothing filed claims is kept as the reason for work that is found lost later, unrun and
// without a throw in flight (a handler a failed scheduling left queued).
TEST(IoServicePool, AThrowNothingClaimedIsKeptForWorkLostLater) {
  testing_support::CaptureStderr out;
  IoServicePool pool(1, 1, kNothing, kNothing, NoPinning());
  boost::asio::io_context& context = pool.GetIoService();
  boost::asio::post(context, [] { throw std::bad_alloc(); });
  RunOn(context);
  pool.Destroy();
  EXPECT_EQ(out.Text(), "utility::IoServicePool handler threw: std::bad_alloc\n");
  const boost::system::error_code unclaimed = utility::LostWork::Unclaimed();
  EXPECT_EQ(unclaimed.message(), "std::bad_alloc");
}

TEST(IoServicePool, SystemPinningBindsThreadToOneProcessor) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  unsigned processor = 0;
  while (!CPU_ISSET(processor, &allowed)) ++processor;

  const ProcessorPinning pinning = ProcessorPinning::System();
  EXPECT_GE(pinning.processor_count(), 1U);
  std::promise<void> finish;
  std::thread thread([done = finish.get_future()] { done.wait(); });
  EXPECT_TRUE(pinning.pin(thread, processor));
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  EXPECT_EQ(pthread_getaffinity_np(thread.native_handle(), sizeof pinned, &pinned), 0);
  EXPECT_EQ(CPU_COUNT(&pinned), 1);
  EXPECT_TRUE(CPU_ISSET(processor, &pinned));
  finish.set_value();
  thread.join();
}

}  // namespace
