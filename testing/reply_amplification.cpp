/*
 * Measures the most bytes that reading one camera reply holds at once and sets that against
 * ReadingBound. Before main, pugixml is routed through a counting operator new, so that the parsed
 * documents count too.
 */
#include "testing/reply_amplification.hpp"

#include <new>

#include <pugixml.hpp>

#include "testing/failing_new.hpp"

namespace testing_support {

namespace {

void* CountedAllocate(std::size_t size) { return ::operator new(size, std::nothrow); }
void CountedFree(void* block) { ::operator delete(block); }

// Before main, so that no document allocated one way is freed the other.
const bool kPugixmlCounted = [] {
  pugi::set_memory_management_functions(CountedAllocate, CountedFree);
  return true;
}();

}  // namespace

Amplification MeasureReading(const CameraReply& reply, std::size_t budget_bytes) {
  (void)kPugixmlCounted;
  Amplification result;
  result.bound = ReadingBound(reply.Bytes(), budget_bytes);
  // Bytes already live are taken off the peak, so memory held from before the reading is not
  // charged to it.
  const std::size_t before = failing_new::LiveBytes();
  failing_new::ResetPeak();
  result.reading = ReadThroughEveryOperation(reply, budget_bytes);
  result.peak = failing_new::PeakBytes() - before;
  return result;
}

}  // namespace testing_support
