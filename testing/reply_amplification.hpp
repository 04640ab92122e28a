#pragma once
// The bound on what reading one camera reply may allocate, and its measurement with the counting
// operator new of testing/failing_new.cpp, which every program that uses this must link too (the
// amplification test, the reply fuzz target). The parsed documents' memory is counted as well: this
// unit routes pugixml's allocations through operator new before main. Single-threaded use.
#include <cstddef>

#include "onvif/client.hpp"
#include "testing/onvif_reply_harness.hpp"

namespace testing_support {

// What reading any reply may hold beyond ten times its bytes:
// - the decoding budget: values are charged what their types take, so empty elements of a large type
//   (a media profile takes a few KB) fill it from a reply of a few hundred KB, and that is the design;
// - 4 MiB for what reading even an empty reply costs: the three clients and their 154 operation signals,
//   the multi handle's first allocations, pugixml's first page, the MTOM split's patterns (an empty
//   envelope peaks at about 1.2 MB, read through every operation).
inline constexpr std::size_t kEmptyReadingBytes = std::size_t{4} * 1024 * 1024;
inline constexpr std::size_t kReadingBytesPerReplyByte = 10;

inline std::size_t ReadingBound(std::size_t reply_bytes, std::size_t budget_bytes = onvif::kMaxReplyDecodedBytes) {
  return kReadingBytesPerReplyByte * reply_bytes + budget_bytes + kEmptyReadingBytes;
}

// The decoding budget of each reading in the reply fuzz target, rather than the core's 64 MiB, so that
// its bound's constant stays small; its seed past the budget is made against it.
inline constexpr std::size_t kFuzzDecodingBudget = std::size_t{1} << 20;

struct Amplification {
  std::size_t peak = 0;  // most bytes live at once while reading, beyond what was live before
  std::size_t bound = 0;
  ReplyReading reading;
};

// Reads `reply` through ReadThroughEveryOperation, each reading with a decoding budget of
// `budget_bytes`, and counts the peak.
Amplification MeasureReading(const CameraReply& reply, std::size_t budget_bytes = onvif::kMaxReplyDecodedBytes);

}  // namespace testing_support
