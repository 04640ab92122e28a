/*
 * Checks the client's plain data types by building values directly and comparing their fields,
 * with no connection and no body decoding. It covers error values, the 12-byte message header and
 * its flag readers, the defaults and equality rules of recording elements, member-wise
 * constructors, and the failure and success constructors of the response types. Job and Track make
 * minimal elements that differ only by token or id, which is all the order checks need.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "client/connection/message_header.hpp"
#include "client/model/responses.hpp"

namespace tavorin::client {
namespace {

TEST(Error, SuccessIsCodeZeroAndEqualityComparesTexts) {
  EXPECT_EQ(Error().code, 0);
  EXPECT_TRUE(Error().text.empty());
  // Code 0 with a text is still unequal to the default error, so equality looks at the text as
  // well as the code.
  EXPECT_NE(Error(0, "note"), Error());
  EXPECT_EQ(Error(0x1000A, "x").code, 10);  // the low 16 bits
}

TEST(MessageHeader, WireFormAndReaders) {
  const MessageHeader bodyless(0, false, false, 23, 1);
  const auto bytes = bodyless.Serialize();
  // The twelve bytes hold four bytes for the first constructor argument (0 here), four flag bytes,
  // then type 23 as 23,0 and sequence 1 as 1,0, each little-endian.
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 12>{0, 0, 0, 0, 0, 0, 0, 0, 23, 0, 1, 0}));
  EXPECT_EQ(MessageHeader::Parse(bytes.data()), bodyless);

  // Worked reading: bytes 8 and 9 give 0x1F44 = 8004, bytes 10 and 11 give 0x1234, and flag byte
  // 0x03 sets bit 0 (error) and bit 1 (compressed).
  const std::uint8_t received[12] = {0, 0, 0, 0, 0x03, 0, 0, 0, 0x44, 0x1F, 0x34, 0x12};
  const auto header = MessageHeader::Parse(received);
  EXPECT_EQ(header.Type(), 8004);
  EXPECT_EQ(header.sequence, 0x1234);
  EXPECT_TRUE(header.IsError());
  EXPECT_TRUE(header.IsCompressed());

  MessageHeader other_bits = header;
  // Every flag bit except the low two is set, so each reader must test its own bit and ignore the
  // rest.
  other_bits.flags = ~std::uint32_t{3};
  EXPECT_FALSE(other_bits.IsError());
  EXPECT_FALSE(other_bits.IsCompressed());
  // The error argument becomes flag value 1 and the compressed argument value 2, the same bits the
  // readers test above.
  EXPECT_EQ(MessageHeader(5, true, false, 1, 2).flags, 1u);
  EXPECT_EQ(MessageHeader(5, false, true, 1, 2).flags, 2u);
}

TEST(Elements, Defaults) {
  const Recording recording;
  // A default recording's token is the largest 64-bit value rather than zero, and its optional
  // coordinates start empty.
  EXPECT_EQ(recording.token, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(recording.vector1, (Float3{0.0F, 10.0F, 0.0F}));
  EXPECT_EQ(recording.vector2, (Float3{90.0F, 0.0F, 0.0F}));
  EXPECT_FALSE(recording.latitude.has_value());
  EXPECT_EQ(RecordingTrack().id, -1);
}

// A job that differs from others only by its token.
RecordingJob Job(std::uint64_t token) { return RecordingJob{token, "job", true, 1, {}}; }
// A track with only its id set; every other field keeps the defaults checked above.
RecordingTrack Track(std::int32_t id) {
  RecordingTrack t;
  t.id = id;
  return t;
}

TEST(Elements, EqualityRules) {
  Recording a;
  a.jobs = {Job(1), Job(2)};
  a.tracks = {Track(1), Track(2)};
  // Swapping the two jobs must leave the recordings equal, while swapping the two tracks must not.
  Recording b = a;
  b.jobs = {Job(2), Job(1)};
  EXPECT_EQ(a, b) << "jobs compare regardless of order";
  b = a;
  b.tracks = {Track(2), Track(1)};
  EXPECT_NE(a, b) << "tracks compare in order";

  Recording nan;
  // Latitude is compared with plain floating-point equality, so a NaN makes a recording unequal
  // even to itself.
  nan.latitude = std::nan("");
  EXPECT_NE(nan, nan);

  RecordingTrack t1 = Track(3);
  RecordingTrack t2 = t1;
  t2.pairlist1.push_back(Record16{1});
  EXPECT_EQ(t1, t2) << "pairlist1 never takes part";
  // Track file lists compare as multisets: {1,2,3} against {3,1,2} is equal.
  t1.files = {1, 2, 3};
  t2.files = {3, 1, 2};
  EXPECT_EQ(t1, t2);
  t2.files = {3, 1, 1};
  EXPECT_NE(t1, t2) << "same length, not a permutation";

  const File f{1, "/mnt", "/p", 1, 2, true, 1, 0};
  File g = f;
  // monitorstate and state both take part in file equality, each shown by changing only that
  // field.
  g.monitorstate = 1;
  EXPECT_NE(f, g);
  g = f;
  g.state = 4;  // kept as received, compared as a number
  EXPECT_NE(f, g);

  Receiver r1{1, 0, "rtsp://a", false, "", "", {"x", "y"}, 0};
  Receiver r2 = r1;
  // Receiver parameters compare regardless of order, like the job list.
  r2.parameters = {"y", "x"};
  EXPECT_EQ(r1, r2);
}

// Both string lists of a text-list item compare as multisets: another order is equal, another count of
// one string is not.
TEST(Elements, TextListItemListsCompareRegardlessOfOrder) {
  const TextListItem a{3, 1, {"a", "b", "b"}, "t1", "t2", "t3", {"x", "y"}};
  TextListItem b{3, 1, {"b", "a", "b"}, "t1", "t2", "t3", {"y", "x"}};
  EXPECT_EQ(a, b);
  b.list1 = {"a", "a", "b"};
  EXPECT_NE(a, b);
  b = a;
  b.list2 = {"x"};
  EXPECT_NE(a, b);
  b = a;
  b.text3 = "other";
  EXPECT_NE(a, b);
}

TEST(Elements, MemberWiseConstructors) {
  // Arguments are positional in member order, with nullopt for optionals left empty; the checks
  // sample fields from the start, middle and end of the list.
  const Recording r(7, "t1", "name", "loc", "desc", "t5", "t6", 3600, true, false, 1.5, 51.5, std::nullopt, {Job(1)},
                    {Track(4), Track(5)}, 9, 2, 0.5F, std::nullopt, {{1, 2, 0.25F, 0.75F}}, 11, true, {1, 2, 3},
                    {4, 5, 6});
  EXPECT_EQ(r.token, 7u);
  EXPECT_EQ(r.name, "name");
  EXPECT_EQ(r.text6, "t6");
  EXPECT_EQ(r.retentiontime, 3600u);
  EXPECT_TRUE(r.adaptivestreaming);
  EXPECT_EQ(r.orientation, 1.5);
  EXPECT_EQ(r.latitude, 51.5);
  EXPECT_FALSE(r.longitude.has_value());
  ASSERT_EQ(r.jobs.size(), 1u);
  ASSERT_EQ(r.tracks.size(), 2u);
  EXPECT_EQ(r.tracks[1].id, 5);
  EXPECT_EQ(r.activejob, 9u);
  EXPECT_EQ(r.recordingtype, 2);
  EXPECT_EQ(r.optional1, 0.5F);
  EXPECT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.value11, 11u);
  EXPECT_TRUE(r.flag17);
  EXPECT_EQ(r.vector2, (Float3{4, 5, 6}));

  // The keyed codec index takes the id, codec and parameters of the index, not its time.
  const KeyedCodecIndex k(42, CodecIndex{3, 1, "profile", 99});
  EXPECT_EQ(k.key, 42u);
  EXPECT_EQ(k.id, 3u);
  EXPECT_EQ(k.codec, 1);
  EXPECT_EQ(k.parameters, "profile");
}

TEST(Responses, FailureConstructorLeavesPayloadAtDefaults) {
  const Error cancelled(10, "Operation cancelled");
  // A failure constructor stores the error and leaves every payload field value-initialised: zero
  // tokens and ids, empty lists and strings.
  EXPECT_EQ(ADDRECORDINGRESPONSE(cancelled).token, 0u);
  EXPECT_EQ(ADDTRACKRESPONSE(cancelled).id, 0);
  EXPECT_TRUE(GETFILESRESPONSE(cancelled).files.empty());
  EXPECT_TRUE(GETAUTHENTICATIONNONCERESPONSE(cancelled).nonce.empty());
  const SUBSCRIBEHARDWARESTATSRESPONSE stats(cancelled);
  EXPECT_EQ(stats.error, cancelled);
  EXPECT_EQ(stats.hardwareStats.value1, 0u);
  EXPECT_TRUE(stats.hardwareStats.devices.empty());
  const CREATESTREAMRESPONSE stream(cancelled);
  EXPECT_EQ(stream.token, 0u);
  EXPECT_TRUE(stream.codecIndices.empty());
}

TEST(Responses, SuccessConstructorCopiesAndTheCopiesAreIndependent) {
  // A default-constructed response counts as success and carries the default error.
  EXPECT_EQ(ADDFILERESPONSE().error, Error());
  EXPECT_EQ(ADDRECORDINGRESPONSE(std::uint64_t{0}).error, Error());  // success with token 0

  std::vector<CodecIndex> codecs{{1, 3, "a", 0}, {2, 4, "b", 0}};
  // The token and codec list are copied in, keeping the order of the list passed.
  CREATESTREAMRESPONSE stream(7, codecs);
  EXPECT_EQ(stream.codecIndices[1].parameters, "b");  // order of the list passed

  GETFILESRESPONSE original(std::vector<File>{File{1, "/m", "/p", 0, 0, false, 0, 0}});
  // The copy holds its own file list, so editing it leaves the original's path at "/p".
  GETFILESRESPONSE copy = original;
  copy.files[0].path = "/changed";
  EXPECT_EQ(original.files[0].path, "/p");

  GETFILESRESPONSE moved = std::move(original);
  EXPECT_TRUE(original.files.empty());  // NOLINT: moved-from lists are left empty
  EXPECT_EQ(moved.files.size(), 1u);

  copy = copy;  // self-assignment leaves it unchanged
  EXPECT_EQ(copy.files[0].path, "/changed");
}

}  // namespace
}  // namespace tavorin::client
