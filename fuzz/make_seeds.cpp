// Writes the generated seed inputs of the fuzz corpora into FOLDER/client_frames, FOLDER/recording_file
// and FOLDER/onvif_reply: server frames answering the fuzz client's requests, small recording files
// built by the tests' writer, and small camera replies of every shape of the amplification test.
// Usage: fuzz_make_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/records.hpp"
#include "common_generated.h"
#include "receiver_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"
#include "testing/fake_server.hpp"
#include "testing/onvif_reply_shapes.hpp"
#include "testing/recording_file_writer.hpp"

namespace {

namespace schema = tavorin::schema;
using testing_support::Frame;

void Save(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

std::string Finished(const flatbuffers::FlatBufferBuilder& b) {
  return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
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

void OnvifReplySeeds(const std::filesystem::path& folder) {
  for (const auto& shape : testing_support::ReplyShapes()) {
    Save(folder / (std::string("shape_") + shape.name), testing_support::WriteCameraReply(shape.make(shape.seed)));
    // 3,000 empty profiles (45 KB) decode to about 8 MB: past the fuzz target's 1 MiB budget, so that
    // the budget's refusal is reached, and far past its bound if the budget ever stops refusing.
    if (std::string_view(shape.name) == "empty_profiles") {
      Save(folder / "past_the_budget", testing_support::WriteCameraReply(shape.make(3000)));
    }
  }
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
  return 0;
}
