// Writes the generated seed inputs of the fuzz corpora into FOLDER/client_frames, FOLDER/recording_file,
// FOLDER/onvif_reply and FOLDER/cli_print: server frames answering the fuzz client's requests, small
// recording files built by the tests' writer, small camera replies of every shape of the amplification
// test (and its sized shapes at the fuzz target's budget), and the lists that tavorincli's listings print.
// Usage: fuzz_make_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/decode_budget.hpp"
#include "client/model/records.hpp"
#include "common_generated.h"
#include "receiver_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"
#include "testing/fake_server.hpp"
#include "testing/fake_server_bodies.hpp"
#include "testing/onvif_reply_shapes.hpp"
#include "testing/recording_file_writer.hpp"
#include "testing/repeated_bodies.hpp"
#include "testing/reply_amplification.hpp"

namespace {

namespace schema = tavorin::schema;
using testing_support::Finished;
using testing_support::Frame;
using testing_support::LongTextReceiverAdded;
using testing_support::LongTextReceivers;
using testing_support::SharedParameterList;
using testing_support::SharedReceiver;
using testing_support::SharedSourceTrack;

void Save(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

// A recordings reply whose list names one recording `times` times, and that recording's track list one
// track `times` times: a few KB that name times * times tracks.
std::string RepeatedRecordings(std::size_t times) {
  flatbuffers::FlatBufferBuilder b;
  const auto track = tavorin::client::BuildRecord(b, testing_support::SampleRecordings(1)[0].tracks[0]);
  const auto tracks = b.CreateVector(std::vector(times, track));
  const auto jobs = b.CreateVector(std::vector<flatbuffers::Offset<schema::RecordingJob>>());
  const auto text = b.CreateString("repeated");
  const auto recording = schema::CreateRecording(b, 1, text, text, text, text, 0, text, 0, jobs, tracks);
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(std::vector(times, recording))));
  return Finished(b);
}

// A receivers reply whose list names one receiver `times` times.
std::string RepeatedReceivers(std::size_t times) {
  flatbuffers::FlatBufferBuilder b;
  const auto receiver = tavorin::client::BuildRecord(b, testing_support::SampleReceivers()[0]);
  b.Finish(schema::CreateGetReceiversResponse(b, b.CreateVector(std::vector(times, receiver))));
  return Finished(b);
}

void ClientSeeds(const std::filesystem::path& folder) {
  flatbuffers::FlatBufferBuilder nonce;
  nonce.Finish(schema::CreateGetAuthenticationNonceResponse(nonce, nonce.CreateString("server nonce")));
  flatbuffers::FlatBufferBuilder receivers;
  std::vector<flatbuffers::Offset<schema::Receiver>> list = {schema::CreateReceiver(
      receivers, 7, schema::ReceiverMode::AutoConnect, receivers.CreateString("rtsp://camera/stream"), true,
      receivers.CreateString("a"), receivers.CreateString("b"),
      receivers.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>{receivers.CreateString("p")}), 3)};
  receivers.Finish(schema::CreateGetReceiversResponse(receivers, receivers.CreateVector(list)));
  flatbuffers::FlatBufferBuilder error;
  error.Finish(schema::CreateErrorResponse(error, 3, error.CreateString("Invalid credentials")));
  flatbuffers::FlatBufferBuilder log;
  log.Finish(schema::CreateLogMessage(log, 12345, 2, log.CreateString("server log line")));

  const std::string files = testing_support::FilesReplyBody(testing_support::SampleFiles());
  const std::string recordings = testing_support::RecordingsReplyBody(testing_support::SampleRecordings(2));
  // Sequence numbers as the fuzz client issues its requests: AddFile 1, Authenticate 2, nonce 3,
  // files 4, receivers 5, recordings 6.
  Save(folder / "replies", Frame(0, 1, "") + Frame(8, 2, "") + Frame(22, 3, Finished(nonce)) + Frame(23, 4, files) +
                               Frame(24, 5, Finished(receivers)) + Frame(25, 6, recordings));
  Save(folder / "compressed_and_errors", Frame(8, 2, Finished(error), true) +
                                             Frame(23, 4, testing_support::Deflate(files), false, true) +
                                             Frame(25, 6, testing_support::Deflate(recordings), false, true) +
                                             Frame(24, 5, "not a zlib stream", false, true));
  // Lists whose elements all name one table: what the client holds must stay within the body's budget.
  Save(folder / "repeated_offsets", Frame(25, 6, RepeatedRecordings(200)) + Frame(24, 5, RepeatedReceivers(500)));
  Save(folder / "pushes", Frame(8019, 0, Finished(receivers)) + Frame(8039, 0, Finished(log)) + Frame(9999, 0, ""));

  // Verification that grows with a product: shared tables and lists (the first far past the verifier's
  // allowance if each name were verified again), small ones of each shape for the fuzzer to vary.
  Save(folder / "shared_tables", Frame(24, 5, SharedReceiver(8000)));
  Save(folder / "shared_shapes", Frame(24, 5, SharedParameterList(300)) + Frame(25, 6, SharedSourceTrack(300)) +
                                     Frame(8019, 0, SharedReceiver(50)));
  // Replies that no request awaits (another sequence, or a request's sequence under another type), plain
  // and compressed: none may be verified.
  Save(folder / "unsolicited", Frame(25, 65535, recordings) + Frame(23, 6, files) +
                                   Frame(25, 65535, testing_support::Deflate(recordings), false, true) +
                                   Frame(24, 3, SharedReceiver(50)));
  // Compressed bodies that decode to more than their frame's budget, a reply and a pushed message, a seed
  // each (one costs about half a second in the fuzz build): 64 copies of one text. An eighth of the
  // budget's base is about the least that reaches it before the body's own budget (8 bytes per inflated
  // byte and 4 MiB) refuses the decoding; a little less, so that the body fits the 8 MiB the inflater's
  // buffer doubles to.
  constexpr std::size_t kInflatesTo = tavorin::client::kCompressedFrameBase / 8 - 64 * 1024;
  Save(folder / "compressed_reply",
       Frame(24, 5, testing_support::Deflate(LongTextReceivers(kInflatesTo)), false, true));
  Save(folder / "compressed_push",
       Frame(8019, 0, testing_support::Deflate(LongTextReceiverAdded(kInflatesTo)), false, true));
}

void RecordingFileSeeds(const std::filesystem::path& folder) {
  using file::FrameList;
  using file::TrackList;
  testing_support::FileSpec spec;
  testing_support::DeviceSpec device;
  device.token = 1;
  device.name = "camera";
  testing_support::RecordingSpec recording;
  recording.token = 2;
  recording.name = "front door";
  testing_support::TrackSpec video;
  video.id = 3;
  video.codecindices = std::vector<testing_support::CodecSpec>{{1, 1, std::string("sprop")}};
  for (const auto list : {FrameList::h264_frames, FrameList::h265_frames, FrameList::jpeg_frames}) {
    testing_support::FrameSpec frame;
    frame.list = list;
    frame.codecindex = 1;
    frame.time = video.frames.size() * 40;
    frame.keyframe = true;
    frame.payload = {0, 0, 0, 1, 0x65, 1, 2, 3};
    frame.values = {1, 2};
    frame.param16 = 7;
    frame.quanttable1 = std::vector<std::uint8_t>(64, 1);
    video.frames.push_back(frame);
  }
  recording.Tracks(TrackList::video_tracks).push_back(video);
  testing_support::TrackSpec metadata;
  metadata.id = 4;
  metadata.codecindices = std::vector<testing_support::CodecSpec>{{1, 100, std::nullopt}};
  testing_support::FrameSpec meta;
  meta.list = FrameList::metadata_frames;
  meta.codecindex = 1;
  meta.format = 1;
  meta.payload = {'<', 'x', '/', '>'};
  metadata.frames.push_back(meta);
  recording.Tracks(TrackList::metadata_tracks).push_back(metadata);
  device.recordings->push_back(recording);
  spec.devices->push_back(device);

  const auto image = testing_support::BuildRecordingFile(spec);
  const std::string bytes(image.bytes.begin(), image.bytes.end());
  // Byte 0 chooses the container (see recording_file_fuzz.cpp): 0 plain, 1 encrypted.
  Save(folder / "plain", std::string(1, '\0') + bytes);
  Save(folder / "encrypted", std::string(1, '\1') + bytes);
}

// The smallest count of `shape` whose reading the fuzz target's budget stops.
std::size_t FewestPastTheBudget(const testing_support::ReplyShape& shape) {
  const auto read_whole = [&](std::size_t count) {
    return testing_support::ReadThroughEveryOperation(shape.make(count), testing_support::kFuzzDecodingBudget)
               .over_budget == 0;
  };
  std::size_t low = 1;  // read whole
  std::size_t high = 2;
  while (read_whole(high)) low = std::exchange(high, 2 * high);
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    (read_whole(middle) ? low : high) = middle;
  }
  return high;
}

void OnvifReplySeeds(const std::filesystem::path& folder) {
  for (const auto& shape : testing_support::ReplyShapes()) {
    Save(folder / (std::string("shape_") + shape.name), testing_support::WriteCameraReply(shape.make(shape.seed)));
    // The fewest empty profiles that pass the fuzz target's budget, so that its refusal is reached (and
    // the target's bound if the budget ever stops refusing) at the least cost per run.
    if (std::string_view(shape.name) == "empty_profiles") {
      Save(folder / "past_the_budget", testing_support::WriteCameraReply(shape.make(FewestPastTheBudget(shape))));
    }
  }
  // Replies at the size where they pass the target's budget in one list of children: reading them
  // must keep within its bound while the budget refuses them.
  for (const auto& shape : testing_support::SizedShapes()) {
    if (shape.budget != testing_support::kFuzzDecodingBudget) continue;
    Save(folder / (std::string("sized_") + shape.name), testing_support::WriteCameraReply(shape.make(shape.count)));
  }
}

// The cli_print seeds: the files, receivers and recordings replies of the recordings command, numbered 1
// to 3, in shapes that make a listing repeat a long text or look up many tokens.
void CliPrintSeeds(const std::filesystem::path& folder) {
  using tavorin::client::File;
  using tavorin::client::Receiver;
  using tavorin::client::Recording;
  const auto replies = [](const std::string& files, const std::string& receivers, const std::string& recordings,
                          bool compressed) {
    const auto body = [compressed](const std::string& b) { return compressed ? testing_support::Deflate(b) : b; };
    return Frame(23, 1, body(files), false, compressed) + Frame(24, 2, body(receivers), false, compressed) +
           Frame(25, 3, body(recordings), false, compressed);
  };
  // One recording whose track names `tokens` and whose job has a source for each of `receivers`.
  const auto naming = [](std::vector<std::uint64_t> tokens, const std::vector<std::uint64_t>& receivers) {
    return testing_support::RecordingsReplyBody({testing_support::RecordingNaming(std::move(tokens), receivers)});
  };
  constexpr std::size_t kLongText = 1024 * 1024;

  Save(folder / "ordinary", replies(testing_support::FilesReplyBody(testing_support::SampleFiles()),
                                    testing_support::ReceiversReplyBody(testing_support::SampleReceivers()),
                                    testing_support::RecordingsReplyBody(testing_support::SampleRecordings(2)), false));
  // A path of 1 MiB that 200 track file tokens name, and a media URI of 1 MiB that 200 job sources name.
  Save(folder / "repeated_path",
       replies(testing_support::FilesReplyBody({File{7, "/m", std::string(kLongText, 'p'), 0, 0, false, 0, 0}}),
               testing_support::ReceiversReplyBody({}), naming(std::vector<std::uint64_t>(200, 7), {}), true));
  Receiver receiver;
  receiver.token = 9;
  receiver.mediauri = std::string(kLongText, 'u');
  receiver.parameters = {"a", "b"};
  Save(folder / "repeated_receiver",
       replies(testing_support::FilesReplyBody({}), testing_support::ReceiversReplyBody({receiver}),
               naming({}, std::vector<std::uint64_t>(200, 9)), true));
  // 20,000 files (one table named 20,000 times) and 400,000 track file tokens (one track of 1000 tokens
  // named 400 times) that name none of them.
  flatbuffers::FlatBufferBuilder files;
  const auto file = tavorin::client::BuildRecord(files, File{1, "/m", "/m/f", 0, 0, false, 0, 0});
  files.Finish(schema::CreateGetFilesResponse(files, files.CreateVector(std::vector(20000, file))));
  flatbuffers::FlatBufferBuilder recordings;
  tavorin::client::RecordingTrack track;
  for (std::uint64_t token = 2; token < 1002; ++token) track.files.push_back(token);
  const auto shared = tavorin::client::BuildRecord(recordings, track);
  const auto tracks = recordings.CreateVector(std::vector(400, shared));
  const auto jobs = recordings.CreateVector(std::vector<flatbuffers::Offset<schema::RecordingJob>>());
  const auto text = recordings.CreateString("unmatched");
  const auto recording = schema::CreateRecording(recordings, 1, text, text, text, text, 0, text, 0, jobs, tracks);
  recordings.Finish(
      schema::CreateGetRecordingsResponse(recordings, recordings.CreateVector(std::vector(1, recording))));
  Save(folder / "unmatched_tokens",
       replies(Finished(files), testing_support::ReceiversReplyBody({}), Finished(recordings), true));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  ClientSeeds(folder / "client_frames");
  RecordingFileSeeds(folder / "recording_file");
  OnvifReplySeeds(folder / "onvif_reply");
  CliPrintSeeds(folder / "cli_print");
  return 0;
}
