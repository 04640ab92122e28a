// Builders of the bodies of repeated_bodies.hpp, written with the generated FlatBuffers builders (not the
// client's record maps) so that each shape is exactly the one named.
#include "testing/repeated_bodies.hpp"

#include <utility>

#include "receiver_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"

namespace testing_support {
namespace {

namespace schema = tavorin::schema;

using Texts = flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>;

// A list of `count` entries that all name one text of `text_bytes` bytes.
Texts RepeatedText(flatbuffers::FlatBufferBuilder& b, std::size_t count, std::size_t text_bytes = 1) {
  // CreateString runs once, and the vector copies its one offset count times, so every entry names
  // the same string. For count 1000 the buffer holds one text and 1000 four-byte offsets, yet a
  // verifier visits the text 1000 times.
  return b.CreateVector(std::vector(count, b.CreateString(std::string(text_bytes, 'p'))));
}

// A receiver with a media URI (so that a small one decodes) and `parameters`.
flatbuffers::Offset<schema::Receiver> ReceiverWith(flatbuffers::FlatBufferBuilder& b, Texts parameters) {
  // The arguments follow the generated field order. `parameters` must have been made in this same
  // builder before this call, since FlatBuffers builds a table's children before the table itself.
  return schema::CreateReceiver(b, 1, schema::ReceiverMode::AutoConnect, b.CreateString("rtsp://camera"), false, 0, 0,
                                parameters);
}

}  // namespace

std::string Finished(const flatbuffers::FlatBufferBuilder& b) {
  // The bytes are copied out, so the result outlives the builder; the builder must have been
  // finished, or GetBufferPointer does not point at a whole buffer.
  return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

std::string SharedReceiver(std::size_t k) {
  flatbuffers::FlatBufferBuilder b;
  // The receiver table is built once and its offset repeated k times. For k = 1000 that is 1000
  // entries, each with 1000 parameters: a million texts to verify.
  const auto receiver = ReceiverWith(b, RepeatedText(b, k));
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(std::vector(k, receiver))));
  return Finished(b);
}

std::string SharedParameterList(std::size_t k) {
  flatbuffers::FlatBufferBuilder b;
  // The parameter list is built once, before the loop. Each pass then makes a new receiver table
  // (and its own URI string), all of them pointing at that one list.
  const Texts parameters = RepeatedText(b, k);
  std::vector<flatbuffers::Offset<schema::Receiver>> receivers;
  for (std::size_t i = 0; i < k; ++i) receivers.push_back(ReceiverWith(b, parameters));
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(receivers)));
  return Finished(b);
}

std::string SharedSourceTrack(std::size_t k) {
  flatbuffers::FlatBufferBuilder b;
  // The one track is built once and listed k times in the source. The job and the recording each
  // hold a single entry, which puts the repetition three tables below the response.
  const auto track = schema::CreateRecordingJobSourceTrack(b, 1, 1, RepeatedText(b, k));
  const auto source = schema::CreateRecordingJobSource(b, 1, schema::RecordingJobSourceType::Media, 1,
                                                       b.CreateVector(std::vector(k, track)));
  const auto job =
      schema::CreateRecordingJob(b, 1, b.CreateString("job"), true, 0, b.CreateVector(std::vector{source}));
  const auto recording =
      schema::CreateRecording(b, 1, 0, b.CreateString("r"), 0, 0, 0, 0, 0, b.CreateVector(std::vector{job}));
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(std::vector{recording})));
  return Finished(b);
}

std::string LongTextReceivers(std::size_t text_bytes) {
  flatbuffers::FlatBufferBuilder b;
  // 64 entries name one text. For text_bytes of 1 MiB the body is about 1 MiB, yet it decodes to
  // 64 MiB of copies.
  const auto receiver = ReceiverWith(b, RepeatedText(b, 64, text_bytes));
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(std::vector{receiver})));
  return Finished(b);
}

std::string LongTextReceiverAdded(std::size_t text_bytes) {
  flatbuffers::FlatBufferBuilder b;
  // The receiver itself is the root here, not wrapped in a response, as in the body of a pushed
  // RECEIVERADDED.
  b.Finish(ReceiverWith(b, RepeatedText(b, 64, text_bytes)));
  return Finished(b);
}

// A client record is built directly, with no FlatBuffers bytes. `tokens` is taken by value so that
// it can be moved into the track.
tavorin::client::Recording RecordingNaming(std::vector<std::uint64_t> tokens,
                                           const std::vector<std::uint64_t>& receivers) {
  tavorin::client::Recording r;
  r.token = 1;
  tavorin::client::RecordingTrack track;
  track.files = std::move(tokens);
  r.tracks = {track};
  tavorin::client::RecordingJob job;
  // One source is made per entry of `receivers`, in their order. Duplicates are kept, so the same
  // receiver can be named several times.
  for (const auto receiver : receivers) {
    tavorin::client::RecordingJobSource source;
    source.receiver = receiver;
    job.sources.push_back(source);
  }
  r.jobs = {job};
  return r;
}

}  // namespace testing_support
