/*
 * Tests the schema layer between the client model and its FlatBuffers messages: case-insensitive
 * track-type parsing, enum names, builders that leave default fields out, and the body verifiers.
 * The verifier tests feed hand-made or damaged buffers to VerifyBody, CheckBody and
 * BodyListVerifier and expect pass, fail or too-much-work. The converter tests build
 * GetRecordingsResponse and GetReceiversResponse bodies, verify them, and run ConvertRecordings or
 * ConvertReceivers into client values. They check both the field mapping and the error a malformed
 * tree is rejected with. Helpers such as Finish, HandMadeFile, SharedReceiverBody, RecordingsBody
 * and MisalignedVector produce the byte vectors the tests read.
 */
#include <cstring>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/model/convert.hpp"
#include "client/model/track_type.hpp"
#include "client/model/verify_body.hpp"
#include "receiver_generated.h"
#include "requests_generated.h"
#include "responses_generated.h"

namespace tavorin::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the finished builder's bytes out, so the body outlives a later Clear or reuse of the
// builder; the builder must already be finished.
Bytes Finish(flatbuffers::FlatBufferBuilder& builder) {
  return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// Matching ignores case but not length: a prefix ("Vid"), an extra suffix ("Videos") and the empty
// string all give no value.
TEST(Schema, ParseTrackTypeIgnoresCase) {
  EXPECT_EQ(ParseTrackType("video"), schema::TrackType::Video);
  EXPECT_EQ(ParseTrackType("VIDEO"), schema::TrackType::Video);
  EXPECT_EQ(ParseTrackType("Video"), schema::TrackType::Video);
  EXPECT_EQ(ParseTrackType("audioclassification"), schema::TrackType::AudioClassification);
  for (const char* text : {"Videos", "Vid", ""}) EXPECT_FALSE(ParseTrackType(text).has_value()) << text;
}

TEST(Schema, ConnectionStateNames) {
  using schema::ConnectionState;
  // Only 0 and 1 have names; any other value, just past the enum or far beyond it, gives an empty
  // string rather than failing.
  EXPECT_STREQ(schema::EnumNameConnectionState(static_cast<ConnectionState>(0)), "Disconnected");
  EXPECT_STREQ(schema::EnumNameConnectionState(static_cast<ConnectionState>(1)), "Connected");
  EXPECT_STREQ(schema::EnumNameConnectionState(static_cast<ConnectionState>(2)), "");
  EXPECT_STREQ(schema::EnumNameConnectionState(static_cast<ConnectionState>(65535)), "");
}

TEST(Schema, RequestBuilderLeavesDefaultsOut) {
  flatbuffers::FlatBufferBuilder builder(1024);
  builder.Finish(schema::CreateAddFileRequest(builder));
  const Bytes empty = Finish(builder);
  const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(empty.data());
  // The first voffset of a vtable is its own size, and 4 bytes is just the header (vtable size and
  // table size), so no field was written.
  EXPECT_EQ(flatbuffers::ReadScalar<flatbuffers::voffset_t>(table->GetVTable()), 4) << "empty field set";

  builder.Clear();  // a second request in the same builder starts afresh
  const auto path = builder.CreateString("/data/a");
  // An empty string is still written as an offset, so mount_point reads back non-null, unlike an
  // omitted field.
  const auto mount = builder.CreateString("");
  // Scalars passed at their schema defaults are not stored; the CheckField calls below show
  // chunk_size present and num_chunks, automount and reserved_a absent.
  builder.Finish(schema::CreateAddFileRequest(builder, mount, path, true, 0, 1048576, false, false, false));
  const Bytes body = Finish(builder);
  ASSERT_TRUE(VerifyBody<schema::AddFileRequest>(body.data(), body.size()));
  const auto* request = flatbuffers::GetRoot<schema::AddFileRequest>(body.data());
  EXPECT_TRUE(request->fill_disk());
  EXPECT_EQ(request->chunk_size(), 1048576u);
  ASSERT_NE(request->mount_point(), nullptr) << "an empty string is sent as present";
  const auto* raw = flatbuffers::GetRoot<flatbuffers::Table>(body.data());
  EXPECT_TRUE(raw->CheckField(schema::AddFileRequest::VT_CHUNK_SIZE));
  EXPECT_FALSE(raw->CheckField(schema::AddFileRequest::VT_NUM_CHUNKS));
  EXPECT_FALSE(raw->CheckField(schema::AddFileRequest::VT_AUTOMOUNT));
  EXPECT_FALSE(raw->CheckField(schema::AddFileRequest::VT_RESERVED_A));
}

// A File table whose token (u64) sits `fieldOffset` bytes into a table that starts at byte 12.
Bytes HandMadeFile(std::uint16_t fieldOffset) {
  // Layout: root offset at 0, vtable at 4 (its size 6, the table size, field 0's offset), table at
  // 12 starting with the soffset 8 back to the vtable. With fieldOffset 4 the token sits at 16,
  // with 8 at 20.
  Bytes b(12 + fieldOffset + 8, 0);
  b[0] = 12;                                          // root table at 12
  b[4] = 6;                                           // vtable at 4: 6 bytes
  b[6] = static_cast<std::uint8_t>(fieldOffset + 8);  // table size
  b[8] = static_cast<std::uint8_t>(fieldOffset);      // field 0
  b[12] = 8;                                          // soffset from table (12) back to vtable (4)
  // Only the token's low byte is set, so it reads 42.
  b[12 + fieldOffset] = 42;
  return b;
}

// Two list entries naming one receiver of `parameters` parameters, all naming one text: the verifier visits
// the root, the receiver twice and each parameter twice, 3 + 2 x parameters, from about 4 x parameters
// bytes.
Bytes SharedReceiverBody(std::size_t parameters) {
  flatbuffers::FlatBufferBuilder b;
  // CreateString runs once, so every entry holds the same offset and the body keeps one "p"
  // however many parameters there are; each parameter adds only a 4-byte offset.
  const auto texts = b.CreateVector(std::vector(parameters, b.CreateString("p")));
  const auto receiver = schema::CreateReceiver(b, 1, schema::ReceiverMode::AutoConnect, 0, false, 0, 0, texts);
  // The same receiver offset twice makes the verifier walk that receiver and its parameters once
  // per entry.
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(std::vector{receiver, receiver})));
  return Finish(b);
}

TEST(Schema, VerificationVisitsAreLimitedByTheBodySize) {
  // The limit is a quarter of the body's bytes and 131072 more; each parameter more brings the visits
  // about one closer to it. The largest count within it passes, one more does not.
  const auto limit = [](const Bytes& body) { return body.size() / 4 + 131072; };
  // Visits grow by 2 per parameter and the limit by about 1 (4 bytes a quarter), so they meet near
  // the empty body's limit minus 3. Starting 8 below that leaves the loop only a few steps.
  std::size_t parameters = SharedReceiverBody(0).size() / 4 + 131072 - 8;
  while (3 + 2 * (parameters + 1) <= limit(SharedReceiverBody(parameters + 1))) ++parameters;
  const Bytes at_limit = SharedReceiverBody(parameters);
  // Brackets the count: within the limit, and two more visits would reach or pass it.
  ASSERT_LE(3 + 2 * parameters, limit(at_limit));
  ASSERT_GE(3 + 2 * parameters + 2, limit(at_limit));
  EXPECT_EQ(CheckBody<schema::GetReceiversResponse>(at_limit.data(), at_limit.size()), Verification::kPassed);
  const Bytes past = SharedReceiverBody(parameters + 1);
  // One parameter more is refused as kTooMuchWork, which is kept apart from kFailed for malformed
  // buffers.
  EXPECT_EQ(CheckBody<schema::GetReceiversResponse>(past.data(), past.size()), Verification::kTooMuchWork);
  // The same counted one entry at a time while the list is read (the list replies' verifier).
  BodyListVerifier verifier;
  const BodyListVerifier::List<schema::Receiver>* list = nullptr;
  // VerifyRoot accepts the root and the list here; the excess shows only when VerifyRest walks the
  // entries, and TooMuchWork tells it apart from a bad entry.
  ASSERT_TRUE(verifier.VerifyRoot(past.data(), past.size(), schema::GetReceiversResponse::VT_RECEIVERS,
                                  &schema::GetReceiversResponse::receivers, list));
  EXPECT_FALSE(verifier.VerifyRest(*list));
  EXPECT_TRUE(verifier.TooMuchWork());
  // A body that is no sound buffer is not refused for its work.
  Bytes broken = at_limit;
  // A corrupted root offset yields kFailed, not kTooMuchWork, although the body is as large as the
  // passing one.
  broken[0] = 0xFF;
  EXPECT_EQ(CheckBody<schema::GetReceiversResponse>(broken.data(), broken.size()), Verification::kFailed);
}

TEST(Schema, VerifyBodyEdges) {
  // A token at table offset 4 lands at byte 16, 8-aligned, and the body passes.
  EXPECT_TRUE(VerifyBody<schema::File>(HandMadeFile(4).data(), HandMadeFile(4).size()));
  const Bytes misaligned = HandMadeFile(8);  // the 64-bit field lands at byte 20
  // A 64-bit scalar at byte 20 is not 8-aligned, so the body is refused.
  EXPECT_FALSE(VerifyBody<schema::File>(misaligned.data(), misaligned.size()));

  // A null pointer, an 11-byte body and a 16-byte body whose root offset is 0 are each refused.
  EXPECT_FALSE(VerifyBody<schema::ErrorResponse>(nullptr, 0));
  const Bytes eleven(11, 0);
  EXPECT_FALSE(VerifyBody<schema::ErrorResponse>(eleven.data(), eleven.size()));
  const Bytes zero_root(16, 0);
  EXPECT_FALSE(VerifyBody<schema::ErrorResponse>(zero_root.data(), zero_root.size()));

  flatbuffers::FlatBufferBuilder builder;
  // A table without any field, as a GetFilesResponse without the required files would be (our builder
  // refuses to write one).
  builder.Finish(schema::CreateGetAuthenticationNonceResponse(builder));
  const Bytes missing = Finish(builder);
  // Files is required, so a table with no fields fails when read as GetFilesResponse.
  EXPECT_FALSE(VerifyBody<schema::GetFilesResponse>(missing.data(), missing.size()));
  builder.Clear();
  builder.Finish(schema::CreateGetFilesResponse(builder, builder.CreateVector<flatbuffers::Offset<schema::File>>({})));
  const Bytes empty = Finish(builder);
  // A present but empty files vector satisfies the requirement.
  EXPECT_TRUE(VerifyBody<schema::GetFilesResponse>(empty.data(), empty.size()));

  builder.Clear();
  builder.Finish(schema::CreateErrorResponse(builder, 3, builder.CreateString("abc")));
  Bytes text = Finish(builder);
  ASSERT_TRUE(VerifyBody<schema::ErrorResponse>(text.data(), text.size()));
  // Overwrite the string's terminating zero: the whole body fails.
  const auto* root = flatbuffers::GetRoot<schema::ErrorResponse>(text.data());
  // Locates the string's bytes in the body; its terminating zero lies 3 bytes on, after "abc".
  const auto end =
      static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(root->text()->c_str()) - text.data()) + 3;
  // The verifier requires each string's terminating zero, so this one byte makes the whole body
  // fail.
  text[end] = 'x';
  EXPECT_FALSE(VerifyBody<schema::ErrorResponse>(text.data(), text.size()));
}

// Switches that take one part out of the RecordingsBody tree; the defaults give a body that
// converts without error.
struct RecordingSpec {
  bool withTracks = true;
  bool trackWithBlocks = true;
  bool withPairs = false;
};

Bytes RecordingsBody(const RecordingSpec& spec) {
  flatbuffers::FlatBufferBuilder b;
  std::vector<flatbuffers::Offset<schema::RecordingTrack>> tracks;
  {
    const auto files = b.CreateVector<std::uint64_t>({5, 6});
    std::vector<schema::Block16> block_data{schema::Block16(1, 2)};
    // A literal 0 becomes a null offset, which the builder leaves out, so blocks is absent when
    // trackWithBlocks is false.
    const auto blocks = spec.trackWithBlocks ? b.CreateVectorOfStructs(block_data) : 0;
    std::vector<schema::UlongPair> pair_data{schema::UlongPair(7, 8), schema::UlongPair(9, 10)};
    const auto pairs = spec.withPairs ? b.CreateVectorOfStructs(pair_data) : 0;
    const auto codec = schema::CreateCodecEntry(b, 1, schema::Codec::H264, b.CreateString("profile"), 99);
    const auto codecs = b.CreateVector(&codec, 1);
    // Scalars 11 and 12 are what the converter turns into a single pair when the pairs vector is
    // absent, as RecordingTreeReader checks.
    tracks.push_back(schema::CreateRecordingTrack(b, 3, b.CreateString("t"), schema::TrackType::Audio, 0, false, false,
                                                  false, 0, files, blocks, codecs, 11, 12, pairs));
  }
  // The track id has a set high 32-bit word, so the converted recordingtrackid showing 2 proves
  // only the low word is kept.
  const auto source_track = schema::CreateRecordingJobSourceTrack(b, 1, 0x1'0000'0002ULL);
  const auto source = schema::CreateRecordingJobSource(b, 1, schema::RecordingJobSourceType::Receiver, 77,
                                                       b.CreateVector(&source_track, 1));
  const auto job = schema::CreateRecordingJob(b, 9, b.CreateString("job"), true, 2, b.CreateVector(&source, 1));
  const auto jobs = b.CreateVector(&job, 1);
  const auto track_vector = spec.withTracks ? b.CreateVector(tracks) : 0;
  const auto recording =
      schema::CreateRecording(b, 1, b.CreateString("t1"), b.CreateString("name"), b.CreateString("loc"),
                              b.CreateString("desc"), 0, b.CreateString("t6"), 30, jobs, track_vector);
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(&recording, 1)));
  return Finish(b);
}

// The verify is a non-fatal EXPECT, so conversion still runs on a body that failed it; out is
// passed through for each call.
Error Convert(const Bytes& body, std::vector<Recording>& out) {
  EXPECT_TRUE(VerifyBody<schema::GetRecordingsResponse>(body.data(), body.size()));
  return ConvertRecordings(*flatbuffers::GetRoot<schema::GetRecordingsResponse>(body.data())->recordings(), out);
}

TEST(Schema, RecordingTreeReader) {
  std::vector<Recording> out;
  ASSERT_EQ(Convert(RecordingsBody({}), out), Error());
  ASSERT_EQ(out.size(), 1u);
  const Recording& r = out[0];
  EXPECT_EQ(r.name, "name");
  EXPECT_TRUE(r.text5.empty());
  EXPECT_FALSE(r.latitude.has_value());
  EXPECT_FALSE(r.activejob.has_value());
  EXPECT_EQ(r.vector1, (Float3{0, 0, 0}));  // absent on the wire: 0, not the default 10
  EXPECT_EQ(r.jobs[0].sources[0].tracks[0].recordingtrackid, 2) << "low 32 bits of track_id";
  EXPECT_EQ(r.jobs[0].sources[0].receiver, 77u);
  ASSERT_EQ(r.tracks.size(), 1u);
  EXPECT_EQ(r.tracks[0].pairlist2, (UnorderedList<UlongPair>{{11, 12}})) << "one pair from fields 11 and 12";
  EXPECT_EQ(r.tracks[0].codecindices[0], (CodecIndex{1, 3, "profile", 99}));
  EXPECT_EQ(r.tracks[0].pairlist1.size(), 1u);
  EXPECT_EQ(r.tracks[0].pairlist1[0][0], 1);  // byte for byte, little-endian word 1
  EXPECT_EQ(r.tracks[0].files, (UnorderedList<std::uint64_t>{5, 6}));

  ASSERT_EQ(Convert(RecordingsBody({.withPairs = true}), out), Error());
  EXPECT_EQ(out[0].tracks[0].pairlist2, (UnorderedList<UlongPair>{{7, 8}, {9, 10}}));

  // Without tracks the whole recording is rejected with code 4 and a message naming the Recording
  // table.
  EXPECT_EQ(Convert(RecordingsBody({.withTracks = false}), out), Error(4, "GetRecordingsResponse invalid Recording"));
  // A track without blocks is rejected too, so the converter treats blocks as required.
  EXPECT_EQ(Convert(RecordingsBody({.trackWithBlocks = false}), out),
            Error(4, "GetRecordingsResponse invalid RecordingTrack(video)"));
}

// A vector of 8- or 16-byte elements whose data lands at 4 mod 8 of the finished buffer, as a server may
// send it: written as 4-byte words, so the builder aligns it to 4 only, after a padding word that puts
// its length word at 0 mod 8 (the finished buffer's size is a multiple of 8).
template <class Wire, class Element>
flatbuffers::Offset<flatbuffers::Vector<Wire>> MisalignedVector(flatbuffers::FlatBufferBuilder& b,
                                                                const std::vector<Element>& elements) {
  // Elements are copied as whole 4-byte words: two 8-byte files give 4 words, one 16-byte
  // UlongPair pair gives 4 words.
  const std::size_t words = elements.size() * sizeof(Element) / 4;
  b.StartVector(0, 8);  // only aligns: the builder's alignment becomes 8 before the padding is chosen
  b.EndVector(0);
  // The builder writes back to front: a size of 4 mod 8 before the data (whose length is a
  // multiple of 8) puts the data 4 mod 8 from the end, and so from the start of a buffer sized a
  // multiple of 8.
  if (b.GetSize() % 8 == 0) b.PushElement<std::uint32_t>(0);
  b.StartVector(words, 4);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(elements.data());
  // Words are pushed last first because each push prepends, so they end up in memory order.
  for (std::size_t i = words; i-- > 0;) {
    std::uint32_t word;
    std::memcpy(&word, bytes + 4 * i, 4);
    b.PushElement(word);
  }
  // EndVector takes the element count, not the word count, so the length word counts 8- or 16-byte
  // elements.
  return b.EndVector(elements.size());
}

TEST(Schema, EightByteElementsAtFourModEight) {
  flatbuffers::FlatBufferBuilder b;
  const auto files = MisalignedVector<std::uint64_t, std::uint64_t>(b, {5, 0x0102030405060708ULL});
  const auto pairs = MisalignedVector<const schema::UlongPair*, schema::UlongPair>(
      b, {schema::UlongPair(7, 8), schema::UlongPair(9, 10)});
  const auto blocks = MisalignedVector<const schema::Block16*, schema::Block16>(b, {schema::Block16(1, 2)});
  const auto track = schema::CreateRecordingTrack(b, 3, 0, schema::TrackType::Video, 0, false, false, false, 0, files,
                                                  blocks, 0, 0, 0, pairs);
  const auto recording = schema::CreateRecording(
      b, 1, b.CreateString(""), b.CreateString(""), b.CreateString(""), b.CreateString(""), 0, b.CreateString(""), 0,
      b.CreateVector<flatbuffers::Offset<schema::RecordingJob>>({}), b.CreateVector(&track, 1));
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(&recording, 1)));
  const Bytes body = Finish(b);
  // Unlike the misaligned scalar in VerifyBodyEdges, vector data that is only 4-aligned is
  // accepted.
  ASSERT_TRUE(VerifyBody<schema::GetRecordingsResponse>(body.data(), body.size()));
  const auto* wire =
      flatbuffers::GetRoot<schema::GetRecordingsResponse>(body.data())->recordings()->Get(0)->tracks()->Get(0);
  for (const void* data :
       {static_cast<const void*>(wire->files()->Data()), static_cast<const void*>(wire->pairs()->Data()),
        static_cast<const void*>(wire->blocks_9()->Data())}) {
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(data) % 8, 4u) << "the case under test";
  }

  std::vector<Recording> out;
  // Conversion still yields the exact values, so reading these elements does not depend on 8-byte
  // alignment.
  ASSERT_EQ(Convert(body, out), Error());
  const RecordingTrack& t = out.at(0).tracks.at(0);
  EXPECT_EQ(t.files, (UnorderedList<std::uint64_t>{5, 0x0102030405060708ULL}));
  EXPECT_EQ(t.pairlist2, (UnorderedList<UlongPair>{{7, 8}, {9, 10}}));
  ASSERT_EQ(t.pairlist1.size(), 1u);
  EXPECT_EQ(t.pairlist1[0][0], 1);
  EXPECT_EQ(t.pairlist1[0][8], 2);
}

TEST(Schema, ReceiverListRequiresMediaUri) {
  flatbuffers::FlatBufferBuilder b;
  // Only token and mode are set; the body verifies, but ConvertReceivers refuses the entry with
  // code 4.
  const auto receiver = schema::CreateReceiver(b, 3, schema::ReceiverMode::AlwaysConnect);
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(&receiver, 1)));
  const Bytes body = Finish(b);
  ASSERT_TRUE(VerifyBody<schema::GetReceiversResponse>(body.data(), body.size()));
  std::vector<Receiver> out;
  EXPECT_EQ(ConvertReceivers(*flatbuffers::GetRoot<schema::GetReceiversResponse>(body.data())->receivers(), out),
            Error(4, "GetReceiversResponse invalid receiver"));
}

}  // namespace
}  // namespace tavorin::client
