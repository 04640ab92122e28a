#include "utility/elastic_vector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Buffer = utility::ElasticVector<char>;

void Append(Buffer& buffer, std::size_t n, char fill) {
  const std::string bytes(n, fill);
  buffer.Insert(buffer.cend(), bytes.begin(), bytes.end());
}

std::size_t ExpectedTarget(const Buffer& buffer) {
  const auto target = std::max<std::size_t>(buffer.size(), static_cast<std::uint64_t>(1.5 * buffer.SmoothedSize()));
  return std::max<std::size_t>(target, 16);
}

// One burst of 1 MiB, then a long run of 100-byte frames after each clear: the capacity stays put while the
// peak decays to half of it, then steps down to 1.5 x the smoothed size, and settles just above 100.
TEST(ElasticVector, BurstIsGivenBackInStepsAsThePeakDecays) {
  constexpr std::size_t kBurst = 1 << 20;
  Buffer buffer(0.999);
  Append(buffer, kBurst, 'B');
  const std::size_t burst_capacity = buffer.capacity();
  ASSERT_GE(burst_capacity, kBurst);
  EXPECT_EQ(buffer.SmoothedSize(), static_cast<double>(kBurst));

  std::size_t first_shrink = 0;
  std::size_t shrinks = 0;
  std::size_t capacity = burst_capacity;
  for (std::size_t i = 1; i <= 20000; ++i) {
    buffer.clear();
    EXPECT_EQ(buffer.capacity(), capacity) << "clear must not shrink";
    Append(buffer, 100, static_cast<char>('a' + i % 26));
    ASSERT_EQ(buffer.size(), 100U);
    if (buffer.capacity() != capacity) {
      SCOPED_TRACE("insertion " + std::to_string(i));
      ASSERT_LT(buffer.capacity(), capacity);
      EXPECT_GT(static_cast<double>(capacity), 2.0 * buffer.SmoothedSize());
      EXPECT_EQ(buffer.capacity(), ExpectedTarget(buffer));
      EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(100, static_cast<char>('a' + i % 26)));
      if (first_shrink == 0) first_shrink = i;
      ++shrinks;
      capacity = buffer.capacity();
    }
  }
  // 0.999^693 is the first power below one half.
  EXPECT_EQ(first_shrink, 693U);
  EXPECT_GT(shrinks, 5U);
  EXPECT_EQ(buffer.SmoothedSize(), 100.0);
  EXPECT_GE(buffer.capacity(), 100U);
  EXPECT_LE(buffer.capacity(), 200U);
}

TEST(ElasticVector, ShrinksNeverBelowSixteenAndNeverFromSixteenOrLess) {
  struct Case {
    std::size_t burst;
    std::size_t small;
    double decay;
    std::size_t final_capacity;
  };
  const Case cases[] = {
      {16, 1, 0.5, 16},       // at the floor already
      {10, 1, 0.0, 10},       // below the floor: kept even with an instant decay
      {40, 1, 0.5, 16},       // shrinks, but only to the floor
      {1000, 100, 0.5, 100},  // 1000 -> 375 -> 187 -> 100, then the peak holds at 100
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.burst) + "/" + std::to_string(c.small));
    Buffer buffer(c.decay);
    Append(buffer, c.burst, 'x');
    ASSERT_EQ(buffer.capacity(), c.burst);
    for (int i = 0; i < 50; ++i) {
      buffer.clear();
      Append(buffer, c.small, 'y');
      ASSERT_GE(buffer.capacity(), std::min<std::size_t>(16, c.burst));
    }
    EXPECT_EQ(buffer.capacity(), c.final_capacity);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(c.small, 'y'));
  }
}

TEST(ElasticVector, GrowingInsertionsRaisePeakAtOnce) {
  Buffer buffer(0.999);
  EXPECT_EQ(buffer.SmoothedSize(), 0.0);
  Append(buffer, 10, 'a');
  EXPECT_EQ(buffer.SmoothedSize(), 10.0);
  Append(buffer, 30, 'b');
  EXPECT_EQ(buffer.SmoothedSize(), 40.0);
  buffer.clear();
  Append(buffer, 5, 'c');
  EXPECT_DOUBLE_EQ(buffer.SmoothedSize(), 40.0 * 0.999);
}

// The insertion point survives the move into the smaller buffer: the range lands at the same offset as a
// plain vector insertion would put it, and the returned iterator points at it.
TEST(ElasticVector, MiddleInsertionDuringShrinkKeepsOffset) {
  Buffer buffer(0.5);
  Append(buffer, 1000, 'x');
  buffer.clear();
  std::vector<char> expected;
  expected.reserve(100);
  for (int i = 0; i < 100; ++i) expected.push_back(static_cast<char>('0' + i % 10));
  buffer.Insert(buffer.cbegin(), expected.begin(), expected.end());
  ASSERT_EQ(buffer.capacity(), 1000U);  // 1000 is not more than twice the decayed peak of 500

  const char middle[] = "MIDDLE----";
  const auto position = buffer.cbegin() + 50;
  const auto inserted = buffer.Insert(position, middle, middle + 10);
  expected.insert(expected.begin() + 50, middle, middle + 10);

  EXPECT_EQ(buffer.capacity(), 375U);  // shrank inside this insertion
  EXPECT_EQ(inserted - buffer.begin(), 50);
  EXPECT_EQ(*inserted, 'M');
  EXPECT_EQ(std::vector<char>(buffer.begin(), buffer.end()), expected);
}

TEST(ElasticVector, InsertBehavesAsRangeInsertion) {
  Buffer buffer(0.999);
  const std::string head = "head";
  const std::vector<char> tail = {'t', 'a', 'i', 'l'};
  auto it = buffer.Insert(buffer.cend(), tail.begin(), tail.end());
  EXPECT_EQ(it, buffer.begin());
  it = buffer.Insert(buffer.cbegin(), head.begin(), head.end());
  EXPECT_EQ(it, buffer.begin());
  it = buffer.Insert(buffer.cbegin() + 4, head.end(), head.end());
  EXPECT_EQ(it - buffer.begin(), 4);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "headtail");
  buffer.erase(buffer.cbegin(), buffer.cbegin() + 4);
  EXPECT_EQ(std::string(buffer.cbegin(), buffer.cend()), "tail");
  EXPECT_FALSE(buffer.empty());
  EXPECT_EQ(buffer[0], 't');
}

}  // namespace
