/*
 * Builds the sample file specs in memory and writes them out. SampleCamerasFile assembles devices,
 * recordings and tracks from small helpers. The encrypted and broken samples copy it and change
 * one field each, and WriteSampleFiles hands all three to WriteRecordingFile.
 */
#include "testing/recording_file_samples.hpp"

namespace testing_support {

namespace {

// Each frame is a key frame exactly when its time is 0. Its payload repeats the low byte of the
// time, so time 200 gives bytes of 200 and time 280 gives bytes of 24.
FrameSpec Frame(file::FrameList list, std::uint64_t codecindex, std::uint64_t time, std::size_t payload_size) {
  FrameSpec f;
  f.list = list;
  f.codecindex = codecindex;
  f.time = time;
  f.keyframe = time == 0;
  f.payload.assign(payload_size, static_cast<std::uint8_t>(time));
  return f;
}

TrackSpec VideoTrack(std::uint64_t id, const std::string& token, std::size_t frames, std::size_t payload_size) {
  TrackSpec t;
  t.id = id;
  t.token = token;
  t.codecindices = std::vector<CodecSpec>{{1, 3, std::string("profile-level-id=640028")},
                                          {2, 3, std::string("profile-level-id=4d401f")}};
  for (std::size_t i = 0; i < frames; ++i) {
    // Times count down from 40 times the frame count, and codec indices alternate 1, 2. Five
    // frames give times 200, 160, 120, 80, 40 with indices 1, 2, 1, 2, 1, so no video frame made
    // here has time 0.
    t.frames.push_back(Frame(file::FrameList::h264_frames, 1 + i % 2, 40 * (frames - i), payload_size));
  }
  return t;
}

TrackSpec AudioTrack(std::uint64_t id, const std::string& token) {
  TrackSpec t;
  t.id = id;
  t.token = token;
  t.codecindices = std::vector<CodecSpec>{{1, 6, std::nullopt}, {4, 10, std::nullopt}};
  // The two audio frames go into different frame lists, each naming its own codec index.
  t.frames.push_back(Frame(file::FrameList::pcmu_frames, 1, 0, 160));
  t.frames.push_back(Frame(file::FrameList::pcma_frames, 4, 20, 160));
  return t;
}

}  // namespace

FileSpec SampleCamerasFile() {
  FileSpec spec;
  DeviceSpec lobby;
  lobby.token = 20;
  lobby.name = "Lobby camera";
  lobby.address = "http://192.0.2.20/onvif/device_service";
  RecordingSpec lobby_main;
  lobby_main.token = 7;
  lobby_main.name = "Lobby main stream";
  lobby_main.location = "Building A, ground floor";
  lobby_main.Tracks(file::TrackList::video_tracks).push_back(VideoTrack(1, "VideoTrack1", 5, 1000));
  lobby_main.Tracks(file::TrackList::audio_tracks).push_back(AudioTrack(1, "AudioTrack1"));
  TrackSpec meta;
  meta.id = 3;
  meta.token = "MetadataTrack1";
  meta.codecindices = std::vector<CodecSpec>{{1, 0, std::nullopt}};  // no frames
  lobby_main.Tracks(file::TrackList::metadata_tracks).push_back(meta);
  TrackSpec detector;
  detector.id = 4;
  detector.token = "ObjectDetectorTrack1";
  detector.codecindices = std::vector<CodecSpec>{{1, 5, std::nullopt}};
  FrameSpec detection = Frame(file::FrameList::objectdetector_frames, 1, 0, 64);
  detection.format = 2;
  detector.frames.push_back(detection);
  lobby_main.Tracks(file::TrackList::objectdetector_tracks).push_back(detector);
  lobby.recordings->push_back(lobby_main);

  DeviceSpec gate;
  gate.token = 10;
  gate.name = "Gate camera";
  gate.address = "http://192.0.2.10/onvif/device_service";
  RecordingSpec gate_sub;
  gate_sub.token = 2;
  gate_sub.name = "Gate substream";
  // An empty location is still written to the index as a string, unlike an unset one, which the
  // writer leaves out.
  gate_sub.location = "";
  // A track with no frames, followed by codec entries carrying unusual codec values.
  TrackSpec odd = VideoTrack(9, "VideoTrack9", 0, 0);
  odd.codecindices = std::vector<CodecSpec>{{5, 256, std::nullopt}, {6, -1, std::nullopt}, {7, 4, std::nullopt}};
  gate_sub.Tracks(file::TrackList::video_tracks).push_back(odd);
  gate_sub.Tracks(file::TrackList::video_tracks).push_back(VideoTrack(2, "VideoTrack2", 3, 500));
  RecordingSpec gate_main;
  gate_main.token = 1;
  gate_main.name = "Gate main stream";
  gate_main.location = "Gate";
  gate_main.Tracks(file::TrackList::video_tracks).push_back(VideoTrack(1, "VideoTrack1", 4, 2000));
  gate.recordings->push_back(gate_sub);
  gate.recordings->push_back(gate_main);

  spec.devices->push_back(lobby);
  spec.devices->push_back(gate);
  return spec;
}

FileSpec SampleEncryptedFile() {
  FileSpec spec = SampleCamerasFile();
  spec.passphrase = "sample";
  return spec;
}

FileSpec SampleBrokenFile() {
  FileSpec spec = SampleCamerasFile();
  // The second frame of the lobby main stream's first video track. Its buffer is still written
  // where it belongs; only its index entry is moved to 1 << 30.
  FrameSpec& frame = spec.devices->front().recordings->front().Tracks(file::TrackList::video_tracks).front().frames[1];
  frame.entry_offset = 1u << 30;
  return spec;
}

std::vector<std::string> WriteSampleFiles(const std::string& dir) {
  std::vector<std::string> paths{dir + "/cameras.tvn", dir + "/encrypted.tvn", dir + "/broken.tvn"};
  WriteRecordingFile(paths[0], SampleCamerasFile());
  WriteRecordingFile(paths[1], SampleEncryptedFile());
  WriteRecordingFile(paths[2], SampleBrokenFile());
  return paths;
}

}  // namespace testing_support
