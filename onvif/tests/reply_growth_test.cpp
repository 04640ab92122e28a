// How the cost of reading a reply grows with its size, for every shape of testing/onvif_reply_shapes.cpp:
// each is read at its timed count and at four times it (a reply four times larger) through every
// operation's reader, camprobe's printing and the requests it sends to a subscription. The larger may
// take at most kMaxGrowthFor4x times as long: a cost that grows with the product of two of a reply's
// sizes (a long name read once per element) shows as a ratio near sixteen. Each reading ends as the
// shape expects (read, or refused with the core's error text), and what camprobe prints stays within
// a fixed multiple of the reply's bytes. A refused reply is timed too, over as many refusals as make a
// sample measurable (growth_check.hpp): a refusal that came only after reading the reply carelessly
// would grow as that reading does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/growth_check.hpp"
#include "testing/onvif_reply_shapes.hpp"
#include "testing/printed_bytes.hpp"
#include "testing/reply_amplification.hpp"

namespace onvif_test {
namespace {

using testing_support::ReplyShape;

// The PullMessages request without reference parameters (addressing and security headers), and the
// lines printed of an empty reply.
constexpr std::size_t kFixedPrintedBytes = 4096;

// Best of three alternating readings of each size.
constexpr int kRounds = 3;

class ReplyGrowthTest : public ::testing::TestWithParam<const ReplyShape*> {};

TEST_P(ReplyGrowthTest, ReadingFourTimesTheReplyTakesAtMostEightTimesAsLong) {
  const ReplyShape& shape = *GetParam();
  const testing_support::CameraReply replies[] = {shape.make(shape.timed), shape.make(4 * shape.timed)};
  const double byte_ratio = static_cast<double>(replies[1].Bytes()) / static_cast<double>(replies[0].Bytes());
  EXPECT_NEAR(byte_ratio, 4.0, 0.5) << shape.name << ": the larger reply must be four times the smaller";

  testing_support::Amplification measured[2];
  const auto read = [&](int size) {
    return [&, size] { measured[size] = testing_support::MeasureReading(replies[size]); };
  };
  const testing_support::Growth growth = testing_support::MeasureGrowth(read(0), read(1), kRounds);
  EXPECT_LE(growth.Ratio(), testing_support::kMaxGrowthFor4x)
      << shape.name << ": " << replies[0].Bytes() << " bytes read in " << growth.small_seconds << " s, "
      << replies[1].Bytes() << " bytes in " << growth.large_seconds << " s, " << growth.repeats << " readings a sample";

  for (int size = 0; size < 2; ++size) {
    const std::size_t bytes = replies[size].Bytes();
    EXPECT_EQ(testing_support::UnexpectedOutcome(shape, measured[size].reading), "") << shape.name << ", " << bytes;
    EXPECT_LE(measured[size].reading.printed, testing_support::kPrintedBytesPerReplyByte * bytes + kFixedPrintedBytes)
        << shape.name << ": " << bytes << " reply bytes";
    const std::string suffix = size == 0 ? "_1x" : "_4x";
    RecordProperty("reply_bytes" + suffix, std::to_string(bytes));
    RecordProperty("peak_bytes" + suffix, std::to_string(measured[size].peak));
    RecordProperty("printed_bytes" + suffix, std::to_string(measured[size].reading.printed));
  }
  RecordProperty("seconds_1x", std::to_string(growth.small_seconds));
  RecordProperty("seconds_4x", std::to_string(growth.large_seconds));
  RecordProperty("readings_per_sample", std::to_string(growth.repeats));
  RecordProperty("ratio", std::to_string(growth.Ratio()));
}

std::vector<const ReplyShape*> Shapes() {
  std::vector<const ReplyShape*> shapes;
  for (const auto& shape : testing_support::ReplyShapes()) shapes.push_back(&shape);
  return shapes;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReplyGrowthTest, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<const ReplyShape*>& info) { return info.param->name; });

}  // namespace
}  // namespace onvif_test
