/*
 * Tests the recording model: how a track splits its frames into time ranges, the type code each
 * frame header kind reports, how CodecName maps numbers to names, and how tracks, recordings and
 * devices compare, copy and move. Frames are shared_ptr headers, so copied tracks point at the
 * same frame objects. Track equality looks at identity fields and codec indices, not at frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "shellext/file/model.hpp"

namespace file {
namespace {

// Builds PCMU headers that differ only in their time; the other arguments are zero and the payload
// is empty, so the ranges depend on timestamps alone.
std::shared_ptr<FRAMEHEADER> FrameAt(std::uint64_t time) {
  return std::make_shared<PCMUFRAMEHEADER>(0, 0, 0, time, std::vector<std::uint8_t>{});
}

TEST(TrackTimeRanges, GapOf5000StartsANewRange) {
  TRACK empty;
  EXPECT_TRUE(empty.GetTimeRanges().empty());

  TRACK one_run;
  one_run.frames = {FrameAt(0), FrameAt(4999), FrameAt(9998)};
  using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // The steps 0→4999 and 4999→9998 are each 4999, below the gap, so all three frames form one
  // range.
  EXPECT_EQ(one_run.GetTimeRanges(), (Ranges{{0, 9998}}));

  TRACK two_runs;
  two_runs.frames = {FrameAt(0), FrameAt(5000), FrameAt(5001)};
  // The step 0→5000 is exactly 5000 and splits the frames; 5000→5001 stays in the second range.
  EXPECT_EQ(two_runs.GetTimeRanges(), (Ranges{{0, 0}, {5000, 5001}}));
}

TEST(FrameHeaders, TypeCodesAreTheirOwnNumbering) {
  const std::vector<std::uint8_t> none;
  const QuantTable q{};
  // Pairs each header kind with its expected GetType code. The checks below index into this list:
  // 1 is JPEG, 6 is PCMU, and 3 is MPEG4, built with false.
  const std::vector<std::pair<std::shared_ptr<FRAMEHEADER>, int>> cases = {
      {std::make_shared<H264FRAMEHEADER>(0, 0, 0, false, 0, none, std::vector<std::uint32_t>{}), 1},
      {std::make_shared<JPEGFRAMEHEADER>(0, 0, 0, 0, none, 0, 0, 0, 0, 0, 0, q, q), 2},
      {std::make_shared<METADATAFRAMEHEADER>(0, 0, 0, 0, 1, none), 3},
      {std::make_shared<MPEG4FRAMEHEADER>(0, 0, 0, false, 0, none), 4},
      {std::make_shared<H265FRAMEHEADER>(0, 0, 0, false, 0, none, false, std::vector<std::uint32_t>{}), 5},
      {std::make_shared<OBJECTDETECTORFRAMEHEADER>(0, 0, 0, 0, 1, none), 6},
      {std::make_shared<PCMUFRAMEHEADER>(0, 0, 0, 0, none), 7},
      {std::make_shared<G72632FRAMEHEADER>(0, 0, 0, 0, none), 8},
      {std::make_shared<CORALDETECTORFRAMEHEADER>(0, 0, 0, 0, 1, none), 9},
      {std::make_shared<WHISPERDETECTORFRAMEHEADER>(0, 0, 0, 0, 1, none), 10},
      {std::make_shared<PCMAFRAMEHEADER>(0, 0, 0, 0, none), 11},
      {std::make_shared<AUDIOCLASSIFICATIONFRAMEHEADER>(0, 0, 0, 0, 1, none), 12},
  };
  for (const auto& [header, type] : cases) {
    EXPECT_EQ(header->GetType(), type);
  }
  // Kinds without a key-frame notion are always key frames.
  EXPECT_TRUE(cases[1].first->keyframe);
  EXPECT_TRUE(cases[6].first->keyframe);
  EXPECT_FALSE(cases[3].first->keyframe);
  // G.726 is frame type 8 but codec 7.
  EXPECT_STREQ(CodecName(7), "G726_32");
}

// 256 and 260 give the names of 0 and 4, so only the low byte counts. 128 is -128 as a signed
// byte, which is out of range, and 12 lies past the last name.
TEST(CodecName, LowByteAsSignedCodecNumber) {
  EXPECT_STREQ(CodecName(0), "METADATA");
  EXPECT_STREQ(CodecName(3), "H264");
  EXPECT_STREQ(CodecName(11), "AUDIOCLASSIFICATION");
  EXPECT_STREQ(CodecName(12), "");
  EXPECT_STREQ(CodecName(256), "METADATA");
  EXPECT_STREQ(CodecName(256 + 4), "H265");
  EXPECT_STREQ(CodecName(-1), "");
  EXPECT_STREQ(CodecName(128), "");
}

TEST(Records, EqualityIgnoresFramesAndCopiesShareThem) {
  CodecIndexSet codecs{CODECINDEX(2, 3, "b"), CODECINDEX(1, 4, "a")};
  EXPECT_EQ(codecs.begin()->id, 1u);  // ascending key order, not insertion order

  TRACK a(5, "d", "tok", codecs, FrameHeaders{FrameAt(1)});
  TRACK b(5, "d", "tok", codecs);
  EXPECT_EQ(a, b);
  b.codecindices.insert(CODECINDEX(3, 0, ""));
  EXPECT_FALSE(a == b);

  // The weak_ptr does not keep the frame alive. Once a's frames are cleared and source is
  // destroyed, only copy can still own it.
  std::weak_ptr<FRAMEHEADER> frame = a.frames[0];
  auto source = std::make_unique<TRACK>(a);
  TRACK copy(*source);
  a.frames.clear();
  source.reset();
  ASSERT_FALSE(frame.expired());
  EXPECT_EQ(copy.frames[0].get(), frame.lock().get());

  TRACK moved(std::move(copy));
  // The moved-from track is read on purpose: a move leaves it empty.
  EXPECT_TRUE(copy.token.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(copy.frames.empty());
  EXPECT_TRUE(copy.codecindices.empty());
  EXPECT_EQ(moved.frames.size(), 1u);
}

TEST(Records, RecordingTracksInKindOrderAndComparisons) {
  RECORDING empty(1, "r", "");
  EXPECT_TRUE(empty.GetAllTracks().empty());

  RECORDING r(1, "r", "loc");
  r.audio_tracks.insert(TRACK(7, "", "audio7", {}));
  r.video_tracks.insert(TRACK(9, "", "video9", {}));
  r.video_tracks.insert(TRACK(2, "", "video2", {}));
  r.audioclassification_tracks.insert(TRACK(1, "", "ac1", {}));
  std::vector<std::string> tokens;
  for (const TRACK& t : r.GetAllTracks()) tokens.push_back(t.token);
  // Video tracks come first, then audio, then audio classification. Within a kind they run by id,
  // not by insertion: 2 comes before 9.
  EXPECT_EQ(tokens, (std::vector<std::string>{"video2", "video9", "audio7", "ac1"}));

  RECORDING same = r;
  EXPECT_EQ(same, r);
  same.whisper_tracks.insert(TRACK(1, "", "w", {}));
  EXPECT_FALSE(same == r);

  DEVICE d1(1, "n", "a", "x", RecordingSet{r});
  DEVICE d2(1, "n", "a", "x");
  // Devices with the same identity fields still differ while their recording sets differ.
  EXPECT_FALSE(d1 == d2);
  d2.recordings.insert(r);
  EXPECT_EQ(d1, d2);
  EXPECT_TRUE(DEVICE(1, "", "", "") < DEVICE(~0ull, "", "", ""));  // unsigned order
}

}  // namespace
}  // namespace file
