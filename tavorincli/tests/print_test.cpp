#include <gtest/gtest.h>

#include "tavorincli/print.hpp"

namespace cli {
namespace {

using tavorin::client::File;
using tavorin::client::Receiver;
using tavorin::client::Recording;

TEST(PrintFiles, BlocksAndNames) {
  EXPECT_EQ(FilesText({}), "");
  const std::vector<File> files = {{1, "/m", "/m/a", 0, 0, false, 1, 1}, {2, "/n", "/n/b", 0, 0, false, 7, 9}};
  EXPECT_EQ(FilesText(files),
            "Token: 1\nMount Point: /m\nPath: /m/a\nMonitor State: Available\nState: Mounted\n\n"
            "Token: 2\nMount Point: /n\nPath: /n/b\nMonitor State: \nState: ");
}

Recording Minimal() {
  Recording r;
  r.token = 7;
  // Whole strings rather than literals: GCC 12 misreports assigning a literal to a member string
  // (-Wrestrict) in optimised builds.
  r.name = std::string("n");
  r.location = std::string("l");
  r.description = std::string("d");
  r.recordingtype = 8;
  return r;
}

TEST(PrintRecordings, ScalarsAndOptionalLines) {
  Recording r = Minimal();
  r.orientation = 1234567.0;
  r.latitude = 1.5;  // without a longitude: no LatLong line
  EXPECT_EQ(RecordingsText({r}, {}, {}),
            "Token: 7\nName: n\nLocation: l\nDescription: d\nRetentionTime: 0\nAdaptiveStreaming: 0\n"
            "RelativeLocation: 0\nOrientation: 1.23457e+06\nRecordingType: \nTracks:\nJobs:");
  r.longitude = -2.25;
  r.activejob = 9;
  r.recordingtype = 2;
  r.orientation = 0;
  EXPECT_EQ(
      RecordingsText({r}, {}, {}),
      "Token: 7\nName: n\nLocation: l\nDescription: d\nRetentionTime: 0\nAdaptiveStreaming: 0\n"
      "RelativeLocation: 0\nOrientation: 0\nLatLong: (1.5-2.25)\nRecordingType: ONVIF\nActiveJob: 9\nTracks:\nJobs:");
}

TEST(PrintRecordings, TracksJoinFilesAndJobsJoinReceivers) {
  Recording r = Minimal();
  tavorin::client::RecordingTrack track;
  track.id = 3;
  track.token = "t";
  track.tracktype = 1;
  track.files = {5, 6};
  track.codecindices = {tavorin::client::CodecIndex{4, 11, "p", 0}};
  r.tracks = {track};
  tavorin::client::RecordingJobSource known;
  known.token = 20;
  known.type = 1;
  known.receiver = 30;
  tavorin::client::RecordingJobSourceTrack st;
  st.token = 40;
  st.recordingtrackid = 3;
  st.state = 3;
  st.error = "e";
  st.parameters = {"x", "y"};
  known.tracks = {st};
  tavorin::client::RecordingJobSource unknown;
  unknown.token = 21;
  unknown.receiver = 31;
  tavorin::client::RecordingJob job;
  job.token = 10;
  job.name = "j";
  job.enabled = true;
  job.priority = 2;
  job.sources = {known, unknown};
  r.jobs = {job};
  Receiver receiver;
  receiver.token = 30;
  receiver.mode = 2;
  receiver.mediauri = "rtsp://x";
  receiver.parameters = {"a", "b"};
  const std::vector<File> files = {{6, "/m", "/m/six", 0, 0, false, 0, 0}};
  const std::string text = RecordingsText({r, Minimal()}, files, {receiver});
  const std::string expected_tail =
      "\nTracks:\n  Id: 3\n  Token: t\n  TrackType: Audio\n  Description: \n  FixedFiles: 0\n"
      "  DigitalSignatures: 0\n  Encrypt: 0\n  FlushFrequency: 0\n  RecordOnEvent: 0\n"
      "  PreEventTimeRecordOnEvent: 0\n  PostEventTimeRecordOnEvent: 0\n  Files:\n    Token: 5\n    Token: 6\n"
      "    Path: /m/six\n  CodecIndices:\n    Id: 4\n    Codec: AUDIOCLASSIFICATION\n    Parameters: p\n"
      "Jobs:\n  Token: 10\n  Enabled: 1\n  Name: j\n  Priority: 2\n  Sources:\n    ReceiverToken: 30\n"
      "    ReceiverMediaURI: rtsp://x\n    ReceiverAutocreated: 0\n    ReceiverMode: NeverConnect\n"
      "    ReceiverParameters: a;b\n    Token: 20\n    Type: Receiver\n    SourceTracks:\n      Token: 40\n"
      "      TrackId: 3\n      State: Active_Not_Recording\n      Error: e\n      Parameters: x;y\n"
      "      ActiveParameters: \n    ReceiverToken: 31\n    Token: 21\n    Type: Media\n    SourceTracks:\n\n"
      "Token: 7\n";
  EXPECT_NE(text.find(expected_tail), std::string::npos) << text;
}

}  // namespace
}  // namespace cli
