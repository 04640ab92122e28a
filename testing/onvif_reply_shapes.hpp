#pragma once
// Camera replies of a shape that costs the reader more than its bytes when handled carelessly (long
// inherited namespace names, attachments named many times, long lists, many nodes, deep nesting),
// each made at any size. One source for the amplification test, the fuzz seeds and the decoding
// benchmark. Pure functions; any thread.
#include <cstddef>
#include <span>

#include "testing/onvif_reply_harness.hpp"

namespace testing_support {

struct ReplyShape {
  const char* name;
  // The reply with `count` of the shape's repeated part (where a long name goes with it, its length
  // grows with `count` too).
  CameraReply (*make)(std::size_t count);
  // The two sizes the amplification test reads, and the size of the fuzz seed (a few KB).
  std::size_t small;
  std::size_t large;
  std::size_t seed;
};

std::span<const ReplyShape> ReplyShapes();

}  // namespace testing_support
