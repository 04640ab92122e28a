#pragma once
// Camera replies of a shape that costs the reader more than its bytes when handled carelessly (long
// inherited namespace names, attachments named many times, long lists, many nodes, deep nesting),
// each made at any size, with what the client core must make of them. One source for the
// amplification and growth tests, the fuzz seeds and the decoding benchmark. Pure functions; any thread.
#include <cstddef>
#include <span>
#include <string>

#include "testing/onvif_reply_harness.hpp"

namespace testing_support {

// The core's error text for a reply holding a namespace name longer than any real one.
inline constexpr const char* kLongNamespaceRefused = "Reply holds a namespace name longer than 256 characters";

struct ReplyShape {
  const char* name;
  // The reply with `count` of the shape's repeated part (where a long name goes with it, its length
  // grows with `count` too).
  CameraReply (*make)(std::size_t count);
  // The two counts at which the amplification test counts the bytes reading holds.
  std::size_t small;
  std::size_t large;
  // The count at which the growth test times reading, against four times it: the reply is then four
  // times larger, and large enough that its own cost outweighs reading an empty reply.
  std::size_t timed;
  // The count of the fuzz seed (a few KB).
  std::size_t seed;
  // Null when some operation reads the reply; else the core's error text for it, with which the
  // request completes once instead.
  const char* refused = nullptr;
};

std::span<const ReplyShape> ReplyShapes();

// The decoding budget of each reading in the reply fuzz target: small, so that the bound it checks
// (testing/reply_amplification.hpp) has a small constant and a reply whose values hold far more than
// its bytes passes that bound unless the budget stops it.
inline constexpr std::size_t kFuzzDecodingBudget = std::size_t{1} << 20;

// A reply of one size, read with the decoding budget given. The amplification test checks its
// bound on each; those at the fuzz target's budget are fuzz seeds as well.
struct SizedShape {
  const char* name;
  CameraReply (*make)(std::size_t count);
  std::size_t count;
  std::size_t budget;
};

std::span<const SizedShape> SizedShapes();

// Empty when `reading` is what `shape` expects; else what happened instead.
std::string UnexpectedOutcome(const ReplyShape& shape, const ReplyReading& reading);

}  // namespace testing_support
