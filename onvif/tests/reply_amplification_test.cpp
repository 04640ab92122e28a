// What reading a reply holds at most, for every shape of testing/onvif_reply_shapes.cpp at two sizes:
// the reply goes through every operation's reader of the three services and camprobe's printing (and
// the PullMessages request camprobe would build), and the peak of the bytes allocated meanwhile, the
// parsed document included, stays within ten times the reply's bytes plus the fixed part.
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "testing/onvif_reply_shapes.hpp"
#include "testing/reply_amplification.hpp"

namespace testing_support {
// The row's name in the test's output rather than its bytes.
void PrintTo(const SizedShape& shape, std::ostream* out) { *out << shape.name; }
}  // namespace testing_support

namespace onvif_test {
namespace {

using testing_support::ReplyShape;

// Shapes left out for now, by name (each skip is reported in the test's output).
const std::set<std::string> kSkipped = {};

struct Row {
  const ReplyShape* shape;
  bool large;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const auto& shape : testing_support::ReplyShapes()) {
    rows.push_back({&shape, false});
    rows.push_back({&shape, true});
  }
  return rows;
}

class ReplyAmplificationTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReplyAmplificationTest, PeakStaysWithinTenTimesTheReplyPlusTheFixedPart) {
  const Row row = GetParam();
  if (kSkipped.count(row.shape->name)) GTEST_SKIP() << row.shape->name << " is skipped for now";
  const auto reply = row.shape->make(row.large ? row.shape->large : row.shape->small);
  const auto measured = testing_support::MeasureReading(reply);
  EXPECT_EQ(testing_support::UnexpectedOutcome(*row.shape, measured.reading), "") << row.shape->name;
  EXPECT_LE(measured.peak, measured.bound)
      << row.shape->name << ": " << reply.Bytes() << " reply bytes peaked at " << measured.peak << " bytes";
  RecordProperty("reply_bytes", std::to_string(reply.Bytes()));
  RecordProperty("peak_bytes", std::to_string(measured.peak));
}

// Each sized shape at its budget: the bound holds with that budget as its decoding part, and the
// reply reaches a reader (whether it fits the budget or not).
class SizedReplyAmplificationTest : public ::testing::TestWithParam<testing_support::SizedShape> {};

TEST_P(SizedReplyAmplificationTest, PeakStaysWithinTenTimesTheReplyPlusTheFixedPart) {
  const auto& shape = GetParam();
  const auto reply = shape.make(shape.count);
  const auto measured = testing_support::MeasureReading(reply, shape.budget);
  EXPECT_EQ(measured.reading.refusal, "") << shape.name;
  EXPECT_GT(measured.reading.responses, 0) << shape.name;
  EXPECT_LE(measured.peak, measured.bound)
      << shape.name << ": " << reply.Bytes() << " reply bytes peaked at " << measured.peak << " bytes";
  RecordProperty("reply_bytes", std::to_string(reply.Bytes()));
  RecordProperty("peak_bytes", std::to_string(measured.peak));
}

INSTANTIATE_TEST_SUITE_P(Sized, SizedReplyAmplificationTest, ::testing::ValuesIn(testing_support::SizedShapes()),
                         [](const ::testing::TestParamInfo<testing_support::SizedShape>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReplyAmplificationBoundTest, AnEmptyEnvelopeStaysWithinTheFixedPart) {
  testing_support::CameraReply reply;
  reply.body = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body/></s:Envelope>";
  EXPECT_LE(testing_support::MeasureReading(reply).peak, testing_support::kEmptyReadingBytes);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReplyAmplificationTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.shape->name) + (info.param.large ? "_large" : "_small");
                         });

}  // namespace
}  // namespace onvif_test
