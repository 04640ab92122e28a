/*
 * Checks that WipeText zeroes every byte of the string's buffer up to its capacity, keeps the same
 * buffer and leaves the string empty.
 */
#include "utility/wipe.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(Wipe, WipeTextClearsTheWholeBuffer) {
  std::string text = "a secret of some length, kept on the heap";
  const char* data = text.data();
  // The capacity is taken before the wipe so bytes past the old size are checked as well.
  const std::size_t capacity = text.capacity();
  utility::WipeText(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(text.data(), data) << "the buffer is kept, overwritten";
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(data[i], '\0') << i;
}

}  // namespace
