#pragma once
// A replacement of the global operator new for the tests that make an allocation fail on purpose
// and that measure what parsing holds: it forwards to malloc (so AddressSanitizer still sees every
// block) and, while armed on a thread, throws std::bad_alloc at that thread's Nth allocation. It
// also keeps the bytes live through operator new and their peak, for all threads.
#include <cstddef>

namespace failing_new {

// From now on the `n`th allocation through operator new on this thread while an Armed lives on it
// throws std::bad_alloc (n >= 1; counting goes on across Armed scopes). 0 disarms.
void FailNth(std::size_t n);
// Whether the armed failure was thrown since the last FailNth.
bool Failed();

// Process-wide, for a run whose allocations happen on several threads (an io context's among them):
// from now on the `n`th allocation through operator new, counted over every thread on which an Armed
// lives, throws std::bad_alloc (n >= 1); 0 disarms. Threads without one (a test peer's) never fail.
// Independent of FailNth's own count.
void FailNthAnywhere(std::size_t n);
// Whether that failure was thrown since the last FailNthAnywhere.
bool FailedAnywhere();
// The allocations counted since the last FailNthAnywhere, up to the failing one.
std::size_t CountedAnywhere();
// Allocations that the process-wide failure must let pass, known by their size and the sizes of the
// two allocations made before them on the same thread: code (of a library) that cannot survive a
// failure there. The failure moves on to the next allocation. Null: none.
using Spared = bool (*)(std::size_t size, std::size_t previous, std::size_t before_previous);
void SpareFromFailure(Spared spared);

// Process-wide as well: every allocation of more than `bytes` through operator new on a thread on which
// an Armed lives throws std::bad_alloc, as when the address space is capped; 0 disarms.
void FailLargerThan(std::size_t bytes);

// Process-wide: counting is on for every thread, as if an Armed lived on each, also on threads that a
// library under test starts and the test cannot reach. false: only threads with an Armed count.
void ArmEveryThread(bool on);

// On this thread only, armed or not: from now on its `n`th call of aligned_alloc returns null, as when
// memory ran out (n >= 1); 0 disarms. Boost.Asio takes the memory of its handlers and operations there,
// not through operator new (on a thread that runs no io context, every time: it has no cache there).
void FailNthAligned(std::size_t n);
// Whether that failure was returned since the last FailNthAligned.
bool FailedAligned();

// Counting is on while one lives on this thread.
class Armed {
 public:
  Armed();
  ~Armed();
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

// Bytes live through operator new now, and the highest count since ResetPeak.
std::size_t LiveBytes();
std::size_t PeakBytes();
void ResetPeak();

}  // namespace failing_new
