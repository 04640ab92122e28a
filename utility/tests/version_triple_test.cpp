/*
 * Checks VersionTriple's text form and its ordering: a default triple is 0.0.0, parts print as
 * unsigned decimals, and comparisons go part by part from the first.
 */
#include "utility/version_triple.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VersionTriple, DefaultIsZeroAndText) {
  EXPECT_EQ(VersionTriple().ToString(), "0.0.0");
  EXPECT_LT(VersionTriple(), VersionTriple(0, 0, 1));
  EXPECT_EQ(VersionTriple(1, 2, 3).ToString(), "1.2.3");
  // The largest 32-bit value prints in full, so parts are unsigned.
  EXPECT_EQ(VersionTriple(4294967295U, 10, 0).ToString(), "4294967295.10.0");
}

TEST(VersionTriple, OrderingComparesPartsInTurnAsUnsigned) {
  struct Case {
    VersionTriple greater;
    VersionTriple lesser;
  };
  // In each pair the first differing part decides, whatever the later parts hold; 1.10.0 beats
  // 1.9.99 and 2.0.0 beats 1.99.99.
  const Case cases[] = {
      {{1, 10, 0}, {1, 9, 99}},         {{2, 0, 0}, {1, 99, 99}}, {{4294967295U, 0, 0}, {1, 0, 0}},
      {{0, 0, 4294967295U}, {0, 0, 0}}, {{1, 2, 4}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.greater.ToString() + " vs " + c.lesser.ToString());
    EXPECT_TRUE(c.greater > c.lesser);
    EXPECT_TRUE(c.greater >= c.lesser);
    EXPECT_TRUE(c.greater != c.lesser);
    EXPECT_FALSE(c.greater < c.lesser);
    EXPECT_FALSE(c.greater <= c.lesser);
    EXPECT_FALSE(c.greater == c.lesser);
    EXPECT_TRUE(c.lesser < c.greater);
    EXPECT_TRUE(c.lesser <= c.greater);
  }
}

TEST(VersionTriple, EqualTriples) {
  const VersionTriple a(3, 1, 4);
  const VersionTriple b(3, 1, 4);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(a >= b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(a > b);
}

}  // namespace
