/*
 * Tests for the client's request registries and for turning error frames into response errors.
 * Each test registers requests on one registry of a FakeOwner with AddCallback or AddFuture, then
 * ends them by Post followed by io_.poll, by Fulfil under the client mutex, by CancelAll, by a
 * time-out or by the owner's Destroy, and checks what each callback or future received. io_ is
 * driven only from the test thread, so posted deliveries and timer waits run only inside poll,
 * run_one or run. Other tests follow the shared sequence counter across its wrap. ErrorBody builds
 * ErrorResponse flatbuffers for ErrorFromErrorBody and HandleErrorResponse.
 */
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "client/connection/error_response.hpp"
#include "client/connection/registries.hpp"
#include "client/connection/tests/registry_fixture.hpp"
#include "client/requests/operations.hpp"
#include "common_generated.h"

namespace tavorin::client {
namespace {

using namespace std::chrono_literals;

using registry_tests::FakeOwner;
using registry_tests::Outcome;
using registry_tests::Record;
using registry_tests::RegistryTest;

// Post only queues the delivery on the owner's executor. The callback runs inside io_.poll, and
// only then does the request leave the registry and its handle expire.
TEST_F(RegistryTest, ReplyReachesCallbackThroughTheExecutorOnly) {
  auto& registry = regs().registryGetFiles_;
  const auto sequence = regs().NextSequence();
  EXPECT_EQ(sequence, 1);  // the first request of a client carries 1
  std::vector<File> received;
  int calls = 0;
  auto handle = registry.AddCallback(sequence, [&](std::chrono::nanoseconds elapsed, const GETFILESRESPONSE& r) {
    ++calls;
    EXPECT_GE(elapsed.count(), 0);
    received = r.files;
  });
  EXPECT_TRUE(IsConnected(handle));

  const std::vector<File> files{File{7, "/mnt", "/data/a", 1, 2, true, 1, 1}};
  registry.Post(sequence, GETFILESRESPONSE(files));
  EXPECT_EQ(registry.Size(), 1u);  // never completed inline
  EXPECT_EQ(calls, 0);
  io_.poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(received, files);
  EXPECT_EQ(registry.Size(), 0u);
  EXPECT_TRUE(handle.expired());

  // A second reply with the same number finds nothing.
  registry.Post(sequence, GETFILESRESPONSE(files));
  io_.poll();
  EXPECT_EQ(calls, 1);
}

// Fulfil gets a response that is destroyed when the inner block ends, and the future is read after
// that. It must therefore hold its own value, nested tracks vector included.
TEST_F(RegistryTest, FutureHoldsItsOwnCopyOfTheReply) {
  auto& registry = regs().registryGetRecordings_;
  auto future = registry.AddFuture(5);
  {
    Recording recording;
    recording.name = "front door";
    recording.tracks.push_back(RecordingTrack{});
    GETRECORDINGSRESPONSE response(std::vector<Recording>{recording});
    // Tests that call Fulfil directly hold the client's mutex around it; Post and CancelAll are
    // called without it.
    std::lock_guard lock(regs().GetMutex());
    EXPECT_TRUE(registry.Fulfil(5, response));
  }
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  auto value = future.get();
  EXPECT_EQ(value.error, Error());
  ASSERT_EQ(value.recordings.size(), 1u);
  EXPECT_EQ(value.recordings[0].name, "front door");
  EXPECT_EQ(value.recordings[0].tracks.size(), 1u);
}

// Requests with the same sequence number stay in registration order. Fulfil ends the oldest match
// and returns false when nothing matches, and CancelAll ends the rest with code 10.
TEST_F(RegistryTest, FulfilTakesTheOldestMatchAndKeepsTheOthersInOrder) {
  auto& registry = regs().registryAddFile_;
  std::vector<std::string> order;
  auto named = [&](const std::string& name) {
    return [&order, name](std::chrono::nanoseconds, const ADDFILERESPONSE& r) {
      order.push_back(name + ":" + std::to_string(r.error.code));
    };
  };
  registry.AddCallback(1, named("A"));
  registry.AddCallback(2, named("B"));
  registry.AddCallback(1, named("A2"));  // same number after a wrap: stays behind A
  registry.AddCallback(3, named("C"));
  {
    std::lock_guard lock(regs().GetMutex());
    // Nothing was registered under 9, so no callback runs.
    EXPECT_FALSE(registry.Fulfil(9, ADDFILERESPONSE()));
    EXPECT_TRUE(registry.Fulfil(2, ADDFILERESPONSE()));
    // The server's error reaches the callback unchanged, and only A, the older of the two requests
    // under 1, is ended.
    EXPECT_TRUE(registry.Fulfil(1, ADDFILERESPONSE(Error(77, "server says no"))));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"B:0", "A:77"}));
  registry.CancelAll();  // newest first
  // Trace: once B and A have left, A2 (1) and C (3) remain; newest first gives C, then A2.
  EXPECT_EQ(order, (std::vector<std::string>{"B:0", "A:77", "C:10", "A2:10"}));
  EXPECT_EQ(registry.Size(), 0u);
}

// Cancelling a single registry completes each request once with code 10 and does not tear down the
// owner. The future's response is default apart from its error, so its time is 0.
TEST_F(RegistryTest, CancelAllCompletesFuturesAndCallbacksOnce) {
  auto& registry = regs().registryGetTime_;
  auto future = registry.AddFuture(1);
  Outcome outcome;
  registry.AddCallback(2, Record<GETTIMERESPONSE>(outcome));
  registry.CancelAll();
  registry.CancelAll();  // nothing left
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error, Error(10, "Operation cancelled"));
  EXPECT_GE(outcome.elapsed.count(), 0);
  auto value = future.get();
  EXPECT_EQ(value.error, Error(10, "Operation cancelled"));
  EXPECT_EQ(value.time, 0u);
  io_.poll();  // the aborted timers find nothing
  EXPECT_EQ(owner_->destroys_, 0);
}

// The callback runs inside CancelAll and registers another request there. That request must also
// end in this run, so the registry is not left holding one after it was emptied.
TEST_F(RegistryTest, RequestRegisteredByACancelledCallbackIsCancelledInTheSameRun) {
  auto& registry = regs().registryKeepAlive_;
  Outcome inner;
  registry.AddCallback(1, [&](std::chrono::nanoseconds, const KEEPALIVERESPONSE&) {
    registry.AddCallback(2, Record<KEEPALIVERESPONSE>(inner));
  });
  registry.CancelAll();
  EXPECT_EQ(inner.calls, 1);
  EXPECT_EQ(inner.error.code, kErrorCancelled);
  EXPECT_EQ(registry.Size(), 0u);
}

// A disconnected handle only suppresses the callback: the reply still removes the request and
// expires the handle.
TEST_F(RegistryTest, DisconnectedHandleSkipsTheCallbackButTheRequestStillEnds) {
  auto& registry = regs().registryGetReceivers_;
  Outcome outcome;
  auto handle = registry.AddCallback(4, Record<GETRECEIVERSRESPONSE>(outcome));
  Disconnect(handle);
  EXPECT_FALSE(IsConnected(handle));
  registry.Post(4, GETRECEIVERSRESPONSE(std::vector<Receiver>{}));
  io_.poll();
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_EQ(registry.Size(), 0u);
  EXPECT_TRUE(handle.expired());
}

// ReplyTimeout multiplies each registry's seconds by perSecond_. A time-out fails its own request
// with code 11, then calls the owner's Destroy, which cancels the pending requests of the other
// registries.
TEST_F(RegistryTest, TimeoutFailsTheRequestAndCancelsEveryOtherOne) {
  owner_->perSecond_ = 1ms;  // GETFILES: 10 ms, ADDFILE: 300 ms
  Outcome timed_out;
  Outcome cancelled;
  regs().registryGetFiles_.AddCallback(regs().NextSequence(), Record<GETFILESRESPONSE>(timed_out));
  regs().registryAddFile_.AddCallback(regs().NextSequence(), Record<ADDFILERESPONSE>(cancelled));
  auto future = regs().registryGetState_.AddFuture(regs().NextSequence());

  while (owner_->destroys_ == 0) io_.run_one();  // the earliest deadline: the GETFILES request
  EXPECT_EQ(timed_out.calls, 1);
  EXPECT_EQ(timed_out.error, Error(11, "Operation timeout"));
  EXPECT_GE(timed_out.elapsed, 10ms);
  EXPECT_EQ(owner_->destroys_, 1);
  EXPECT_EQ(cancelled.calls, 1);
  EXPECT_EQ(cancelled.error, Error(10, "Operation cancelled"));
  // get() returns at once because the tear-down already completed the future.
  EXPECT_EQ(future.get().error.code, kErrorCancelled);

  io_.poll();  // the other timers were aborted: no second tear-down
  EXPECT_EQ(owner_->destroys_, 1);
  // The registries take new requests afterwards.
  regs().registryGetFiles_.AddFuture(regs().NextSequence());
  // The request is counted right after AddFuture, so the registry's state survived the tear-down.
  EXPECT_EQ(regs().registryGetFiles_.Size(), 1u);
}

// The deadline is counted from each request's own registration. Trace at 2 ms per second: request
// 1 is due at 20 ms and request 2, added 10 ms later, at 30 ms.
TEST_F(RegistryTest, EachRequestKeepsItsOwnDeadline) {
  auto& registry = regs().registryGetFiles_;  // 10 s, scaled
  // Set before either AddCallback, so both deadlines use 2 ms per second.
  owner_->perSecond_ = 2ms;
  Outcome answered;
  Outcome late;
  registry.AddCallback(1, Record<GETFILESRESPONSE>(answered));  // due after 20 ms
  std::this_thread::sleep_for(10ms);
  registry.AddCallback(2, Record<GETFILESRESPONSE>(late));  // due 10 ms after the first
  {
    std::lock_guard lock(regs().GetMutex());
    registry.Fulfil(1, GETFILESRESPONSE(std::vector<File>{}));
  }
  // The wait for the first deadline finds nothing due and waits again, for the second request's own.
  while (owner_->destroys_ == 0) io_.run_one();
  EXPECT_EQ(answered.error, Error());
  EXPECT_EQ(late.calls, 1);
  EXPECT_EQ(late.error, Error(11, "Operation timeout"));
  // elapsed is measured from request 2's registration, so it is at least its 20 ms time-out.
  EXPECT_GE(late.elapsed, 20ms);
  EXPECT_EQ(owner_->destroys_, 1);
}

// Each case registers one request and runs io_ until one more tear-down happens. It then checks
// code 11 and an elapsed time of at least seconds × 1 ms, e.g. RemoveTrack: 60 s → 60 ms.
TEST_F(RegistryTest, RegistriesTimeOutAfterTheirOwnTimeouts) {
  owner_->perSecond_ = 1ms;
  struct Case {
    const char* name;
    std::chrono::milliseconds timeout;
    std::function<void(Outcome&)> add;
  };
  const Case cases[] = {
      {"GetFiles", 10ms, [&](Outcome& o) { regs().registryGetFiles_.AddCallback(1, Record<GETFILESRESPONSE>(o)); }},
      {"RemoveTrack", 60ms,
       [&](Outcome& o) { regs().registryRemoveTrack_.AddCallback(2, Record<REMOVETRACKRESPONSE>(o)); }},
      {"AddFile", 300ms, [&](Outcome& o) { regs().registryAddFile_.AddCallback(3, Record<ADDFILERESPONSE>(o)); }},
      {"ControlStream3", 10ms,
       [&](Outcome& o) { regs().registryControlStream3_.AddCallback(4, Record<CONTROLSTREAMRESPONSE>(o)); }},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    // Each time-out adds one tear-down, so a case waits for the count to move past its starting
    // value.
    const int destroys = owner_->destroys_;
    c.add(outcome);
    while (owner_->destroys_ == destroys) io_.run_one();
    EXPECT_EQ(outcome.error, Error(11, "Operation timeout")) << c.name;
    EXPECT_GE(outcome.elapsed, c.timeout) << c.name;
  }
}

// OnTimer is called directly with a success code after the request has already been answered.
TEST_F(RegistryTest, ExpiryAfterTheReplyDoesNothing) {
  auto& registry = regs().registryGetTime_;
  Outcome outcome;
  registry.AddCallback(3, Record<GETTIMERESPONSE>(outcome));
  {
    std::lock_guard lock(regs().GetMutex());
    registry.Fulfil(3, GETTIMERESPONSE(std::uint64_t{42}));
  }
  // A wait that ends after the reply came finds nothing due, whatever its generation.
  registry.OnTimer(boost::system::error_code(), 1);
  registry.OnTimer(boost::system::error_code(), 2);
  io_.poll();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error, Error());
  // No tear-down: neither call treated anything as due.
  EXPECT_EQ(owner_->destroys_, 0);
}

// Resetting owner_ runs ~FakeOwner and with it Destroy, which cancels the request with code 10
// before the queued delivery runs. The delivery then calls nothing, so the call count stays 1.
TEST_F(RegistryTest, DeliveryToAGoneOwnerIsDropped) {
  Outcome outcome;
  auto& registry = regs().registryGetTime_;
  registry.AddCallback(1, Record<GETTIMERESPONSE>(outcome));
  registry.Post(1, GETTIMERESPONSE(std::uint64_t{1}));
  owner_.reset();  // cancels the request, then the queued delivery runs against nothing
  io_.poll();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error.code, kErrorCancelled);
}

// Exceptions from a callback do not escape the registry. Fulfil still returns true and removes
// only request 1, and a later CancelAll still ends every remaining request.
TEST_F(RegistryTest, ThrowingCallbackIsContained) {
  auto& registry = regs().registryGetTime_;
  int calls = 0;
  auto thrower = [&](std::chrono::nanoseconds, const GETTIMERESPONSE&) {
    ++calls;
    throw std::runtime_error("user code failed");
  };
  auto handle = registry.AddCallback(1, thrower);
  registry.AddCallback(2, thrower);
  registry.AddCallback(3, thrower);
  {
    std::lock_guard lock(regs().GetMutex());
    EXPECT_TRUE(registry.Fulfil(1, GETTIMERESPONSE(std::uint64_t{1})));
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(handle.expired());
  EXPECT_EQ(registry.Size(), 2u);
  EXPECT_TRUE(regs().registryGetTime_.IsPending(2));
  registry.CancelAll();  // both remaining callbacks run although each throws
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(registry.Size(), 0u);
  // The mutexes were released: another thread can take the client's mutex.
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                if (!regs().GetMutex().try_lock()) return false;
                regs().GetMutex().unlock();
                return true;
              }).get());
}

// NextSequence counts from 1 as a 16-bit number, wraps from 0xFFFF to 0, and then skips numbers
// still pending in any registry.
TEST_F(RegistryTest, SequenceCounterSkipsNumbersStillPendingAfterTheWrap) {
  EXPECT_EQ(regs().NextSequence(), 1);
  regs().registryGetState_.AddFuture(1);  // an old request that never got its reply
  EXPECT_EQ(regs().NextSequence(), 2);
  regs().registryGetFiles_.AddFuture(2);
  // Advances the counter to 0xFFFF without registering anything, so only 1 and 2 stay pending.
  for (int i = 3; i <= 0xFFFF; ++i) regs().NextSequence();
  EXPECT_EQ(regs().CurrentSequence(), 0xFFFF);
  EXPECT_EQ(regs().NextSequence(), 0);  // wraps
  EXPECT_EQ(regs().NextSequence(), 3);  // 1 and 2 are still pending, in other registries
}

// A number becomes free once its request leaves, whether it was answered, its callback threw, or
// it was cancelled. A number still waiting stays taken.
TEST_F(RegistryTest, NumbersCompletedByAnyPathAreFreeAgain) {
  const auto fulfilled = regs().NextSequence();
  regs().registryGetTime_.AddFuture(fulfilled);
  const auto thrown = regs().NextSequence();
  regs().registryKeepAlive_.AddCallback(
      thrown, [](std::chrono::nanoseconds, const KEEPALIVERESPONSE&) { throw std::runtime_error("user code failed"); });
  const auto cancelled = regs().NextSequence();
  regs().registryGetFiles_.AddFuture(cancelled);
  const auto waiting = regs().NextSequence();
  regs().registryAddFile_.AddFuture(waiting);
  {
    std::lock_guard lock(regs().GetMutex());
    regs().registryGetTime_.Fulfil(fulfilled, GETTIMERESPONSE(std::uint64_t{1}));
    regs().registryKeepAlive_.Fulfil(thrown, KEEPALIVERESPONSE());
  }
  regs().registryGetFiles_.CancelAll();
  EXPECT_FALSE(regs().IsPending(fulfilled));
  EXPECT_FALSE(regs().IsPending(thrown));
  EXPECT_FALSE(regs().IsPending(cancelled));
  EXPECT_TRUE(regs().IsPending(waiting));

  // Two requests under one number: the number stays taken until both have left.
  regs().registryGetTime_.AddFuture(9);
  regs().registryGetState_.AddFuture(9);
  {
    std::lock_guard lock(regs().GetMutex());
    regs().registryGetTime_.Fulfil(9, GETTIMERESPONSE(std::uint64_t{1}));
  }
  // The GetState request under 9 still holds the number after the GetTime one has left.
  EXPECT_TRUE(regs().IsPending(9));

  while (regs().CurrentSequence() != 0xFFFF) regs().NextSequence();
  // Trace after the wrap: 1, 2 and 3 (fulfilled, thrown, cancelled) are issued again, and 4
  // (waiting) is skipped, giving 5.
  EXPECT_EQ(regs().NextSequence(), 0);
  EXPECT_EQ(regs().NextSequence(), fulfilled);
  EXPECT_EQ(regs().NextSequence(), thrown);
  EXPECT_EQ(regs().NextSequence(), cancelled);
  EXPECT_EQ(regs().NextSequence(), waiting + 1) << "the number still pending is skipped";

  // A time-out, and the tear-down that follows it, free their numbers as well.
  io_.poll();  // the waits of the completed requests end as aborted
  // GetFiles now times out after 10 ms. Its tear-down also cancels the waiting AddFile request and
  // the GetState request under 9.
  owner_->perSecond_ = 1ms;
  const auto timed_out = regs().NextSequence();
  regs().registryGetFiles_.AddFuture(timed_out);
  while (owner_->destroys_ == 0) io_.run_one();
  EXPECT_EQ(owner_->destroys_, 1);
  EXPECT_FALSE(regs().IsPending(timed_out));
  EXPECT_FALSE(regs().IsPending(waiting));
  EXPECT_FALSE(regs().IsPending(9));
}

// A response passed as an lvalue is left intact for the caller, while a temporary is taken over.
// Both futures still get both files.
TEST_F(RegistryTest, PostKeepsTheCallersReplyOrTakesOverATemporary) {
  auto& registry = regs().registryGetFiles_;
  auto first = registry.AddFuture(1);
  auto second = registry.AddFuture(2);
  const std::vector<File> files{File{7, "/mnt", "/data/a", 1, 2, true, 1, 1},
                                File{8, "/mnt", "/data/b", 0, 0, false, 0, 0}};
  GETFILESRESPONSE kept(files);
  registry.Post(1, kept);
  EXPECT_EQ(kept.files, files) << "the caller's reply is left as it was";
  registry.Post(2, GETFILESRESPONSE(files));
  io_.poll();
  EXPECT_EQ(first.get().files, files);
  EXPECT_EQ(second.get().files, files);
}

// Without a mutex the registries make their own; a given one is kept as the same shared object.
TEST_F(RegistryTest, ClientWithoutMutexMakesItsOwn) {
  auto without = std::make_shared<FakeOwner>(io_);
  EXPECT_NE(without->registries_.GetSharedMutex(), nullptr);
  auto shared = std::make_shared<lockscope::Mutex>("test::mutex_");
  auto with = std::make_shared<FakeOwner>(io_, shared);
  EXPECT_EQ(with->registries_.GetSharedMutex(), shared);
}

// GetNumControlStreamRequests takes the client's mutex, so the async read blocks until the unlock.
// It then counts over both ControlStream registries: 1 + 2 = 3.
TEST_F(RegistryTest, RegistryReadsTakeTheClientMutex) {
  regs().registryControlStream_.AddFuture(1);
  regs().registryControlStream3_.AddFuture(2);
  regs().registryControlStream3_.AddFuture(3);
  regs().GetMutex().lock();
  auto count = std::async(std::launch::async, [&] { return regs().GetNumControlStreamRequests(); });
  EXPECT_EQ(count.wait_for(20ms), std::future_status::timeout);  // blocked by the held mutex
  regs().GetMutex().unlock();
  EXPECT_EQ(count.get(), 3u);
}

// ForMessageType hands the registry for a message type to the visitor and returns false when the
// type has none. A reply whose number is not pending in that registry is dropped.
TEST_F(RegistryTest, RepliesRouteByMessageTypeToTheirOwnRegistry) {
  Outcome first;
  Outcome second;
  regs().registryControlStream_.AddCallback(1, Record<CONTROLSTREAMRESPONSE>(first));
  regs().registryControlStream2_.AddCallback(2, Record<CONTROLSTREAMRESPONSE>(second));
  auto deliver = [&](std::uint16_t type, std::uint16_t sequence) {
    return regs().ForMessageType(type, [&](auto& registry) {
      using X = typename std::decay_t<decltype(registry)>::Response;
      registry.Post(sequence, X(Error()));
    });
  };
  EXPECT_TRUE(deliver(16, 2));  // ControlStream's registry has no request 2
  EXPECT_TRUE(deliver(17, 2));
  EXPECT_FALSE(deliver(8002, 2));  // pushed message: no registry
  EXPECT_TRUE(deliver(8053, 1));   // GETCHILDFOLDERS reply, not a pushed message
  io_.poll();
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 1);
  // Request 1 in ControlStream's registry is still pending.
  EXPECT_EQ(regs().GetNumControlStreamRequests(), 1u);
  owner_.reset();  // the pending callback refers to this test's locals
  EXPECT_EQ(first.calls, 1);
}

// Destroy cancels registries in the order of the operations table, whatever the order of
// registration or sequence numbers.
TEST_F(RegistryTest, TearDownCancelsInTheTableOrder) {
  std::vector<std::string> order;
  auto note = [&order](const std::string& name) {
    return [&order, name](std::chrono::nanoseconds, const auto&) { order.push_back(name); };
  };
  regs().registryDeleteData_.AddCallback(1, note("DeleteData"));
  regs().registryDestroyStream_.AddCallback(2, note("DestroyStream"));
  regs().registryGetFiles_.AddCallback(3, note("GetFiles"));
  regs().registryAddFile_.AddCallback(4, note("AddFile"));
  regs().registryRemoveRecordingJob_.AddCallback(5, note("RemoveRecordingJob"));
  regs().registryRemoveRecording_.AddCallback(6, note("RemoveRecording"));
  owner_->Destroy();
  EXPECT_EQ(order, (std::vector<std::string>{"AddFile", "DestroyStream", "DeleteData", "GetFiles", "RemoveRecording",
                                             "RemoveRecordingJob"}));
}

// A reply finds its request without passing the ones that came before it: with the oldest request of
// the kind never answered and many later ones pipelined and answered, every reply is as cheap as the
// first (a look-up that walked the history made this run quadratic: hours instead of a second).
TEST_F(RegistryTest, RepliesDoNotWalkTheHistoryBehindAnUnansweredRequest) {
  // The first request is never answered. Each of the 100000 later ones is answered right after it
  // is added, so the counter wraps past 0xFFFF and skips the unanswered request's number.
  auto& registry = regs().registryGetFiles_;
  auto never = registry.AddFuture(regs().NextSequence());
  std::uint16_t answered = 0;
  std::uint16_t expected = 0;
  for (int i = 0; i < 100000; ++i) {
    const auto sequence = regs().NextSequence();
    registry.AddCallback(
        sequence, [&answered, sequence](std::chrono::nanoseconds, const GETFILESRESPONSE&) { answered = sequence; });
    std::lock_guard lock(regs().GetMutex());
    ASSERT_TRUE(registry.Fulfil(sequence, GETFILESRESPONSE(std::vector<File>{})));
    ASSERT_EQ(answered, sequence);
    expected = sequence;
  }
  EXPECT_EQ(answered, expected);
  // Only the unanswered first request is left.
  EXPECT_EQ(registry.Size(), 1u);
  EXPECT_EQ(never.wait_for(0s), std::future_status::timeout);
}

// The registry's timer waits only while the registry has a request pending: once the last one has left
// (answered, cancelled, timed out or torn down), nothing is left for the executor to run.
TEST_F(RegistryTest, TimerIsDisarmedWhenTheLastRequestLeaves) {
  // Without the work guard, io_.stopped() becomes true once no handler or wait is left. The cases
  // use that to catch a timer wait that outlived its requests.
  work_.reset();
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  auto& files = regs().registryGetFiles_;
  auto& time = regs().registryGetTime_;
  const Case cases[] = {
      {"answered",
       [&] {
         std::lock_guard lock(regs().GetMutex());
         files.Fulfil(1, GETFILESRESPONSE(std::vector<File>{}));
         EXPECT_TRUE(files.TimerArmed()) << "request 2 still waits";
         files.Fulfil(2, GETFILESRESPONSE(Error(7, "no")));
       }},
      {"answered newest first",
       [&] {
         std::lock_guard lock(regs().GetMutex());
         files.Fulfil(2, GETFILESRESPONSE(std::vector<File>{}));
         files.Fulfil(1, GETFILESRESPONSE(std::vector<File>{}));
       }},
      {"error frame",
       [&] {
         // A null body of length 0 fails verification, and the request still ends with that error.
         HandleErrorResponse(files, 1, nullptr, 0);
         HandleErrorResponse(files, 2, nullptr, 0);
       }},
      {"registry cancelled", [&] { files.CancelAll(); }},
      {"torn down", [&] { owner_->Destroy(); }},
  };
  for (const auto& c : cases) {
    // The previous case's poll left io_ stopped; restart lets it run handlers again.
    io_.restart();
    files.AddFuture(1);
    files.AddCallback(2, [](std::chrono::nanoseconds, const GETFILESRESPONSE&) {});
    time.AddFuture(3);
    // GetTime's timer is armed and disarmed separately, showing each registry has its own.
    time.CancelAll();
    EXPECT_TRUE(files.TimerArmed()) << c.name;
    EXPECT_FALSE(time.TimerArmed()) << c.name;
    c.end();
    io_.poll();  // posted deliveries, and the cancelled wait's handler
    EXPECT_EQ(files.Size(), 0u) << c.name;
    EXPECT_FALSE(files.TimerArmed()) << c.name;
    EXPECT_TRUE(io_.stopped()) << c.name << ": a wait outlived the requests";
  }

  // A time-out: the tear-down it starts leaves no wait behind in any registry.
  io_.restart();
  // GetFiles (10 ms) times out before AddFile (300 ms). The tear-down then cancels AddFile, so run
  // returns once no wait is left.
  owner_->perSecond_ = 1ms;
  files.AddFuture(1);
  auto other = regs().registryAddFile_.AddFuture(2);
  io_.run();  // returns once nothing waits any more
  // The "torn down" case above already counted one tear-down.
  EXPECT_EQ(owner_->destroys_, 2);
  EXPECT_EQ(other.get().error.code, kErrorCancelled);
  EXPECT_FALSE(regs().registryAddFile_.TimerArmed());
}

// Writes ErrorResponse fields only when given, so tests can build bodies without a code or text.
std::vector<std::uint8_t> ErrorBody(std::optional<std::int16_t> code, std::optional<std::string> text) {
  flatbuffers::FlatBufferBuilder builder;
  flatbuffers::Offset<flatbuffers::String> text_offset;
  // The string is created before the table builder starts, since flatbuffers does not allow
  // building a string in the middle of a table.
  if (text) text_offset = builder.CreateString(*text);
  schema::ErrorResponseBuilder table(builder);
  if (text) table.add_text(text_offset);
  // The generated add_ method for a scalar leaves out a value equal to the field's default, so the
  // code is written directly.
  if (code) builder.AddElement<std::int16_t>(schema::ErrorResponse::VT_CODE, *code);  // stored even when 0
  builder.Finish(table.Finish());
  // Copies the bytes out, because the buffer belongs to the builder and goes away with it.
  return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// A code and text are taken as given. A missing or 0 code becomes 12, with kTextServerWithoutCode
// when there is no text either. A body that fails verification gives code 4 with the caller's
// failure text.
TEST(ErrorResponse, BodyBecomesTheResponseError) {
  const std::string failure = "failure text";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> body;
    Error expected;
  };
  const std::string with_zero("a\0b", 3);
  const std::vector<Case> cases = {
      {"code and text", ErrorBody(7, "bad request"), Error(7, "bad request")},
      {"code only", ErrorBody(3, std::nullopt), Error(3, "")},
      {"text without code", ErrorBody(std::nullopt, "no such file"), Error(12, "no such file")},
      {"explicit code 0", ErrorBody(0, "odd"), Error(12, "odd")},
      {"empty table", ErrorBody(std::nullopt, std::nullopt), Error(12, kTextServerWithoutCode)},
      {"zero byte kept", ErrorBody(5, with_zero), Error(5, with_zero)},
      {"empty body", {}, Error(4, failure)},
      {"short body", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, Error(4, failure)},
      {"root offset 0", std::vector<std::uint8_t>(16, 0), Error(4, failure)},
  };
  for (const auto& c : cases) {
    // An empty body is passed as a null pointer rather than as the data() of an empty vector.
    EXPECT_EQ(ErrorFromErrorBody(c.body.empty() ? nullptr : c.body.data(), c.body.size(), failure), c.expected)
        << c.name;
  }
}

// Without a body the request gets code 4 and a text naming its response type. With a valid body it
// gets that body's error and otherwise default fields. Both deliveries are posted, hence the poll.
TEST_F(RegistryTest, ErrorFrameCompletesTheRequestOfItsRegistry) {
  Outcome outcome;
  regs().registryAddBookmark_.AddCallback(8, Record<ADDBOOKMARKRESPONSE>(outcome));
  HandleErrorResponse(regs().registryAddBookmark_, 8, nullptr, 0);
  io_.poll();
  EXPECT_EQ(outcome.error, Error(4, "struct tavorin::client::ADDBOOKMARKRESPONSE Verification failed"));

  auto future = regs().registryGetRecordings_.AddFuture(9);
  const auto body = ErrorBody(7, "denied");
  HandleErrorResponse(regs().registryGetRecordings_, 9, body.data(), body.size());
  io_.poll();
  auto value = future.get();
  EXPECT_EQ(value.error, Error(7, "denied"));
  EXPECT_TRUE(value.recordings.empty());
}

}  // namespace
}  // namespace tavorin::client
