#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "tavorincli/print.hpp"

namespace cli {
namespace {

using tavorin::client::File;
using tavorin::client::Receiver;
using tavorin::client::Recording;

std::string FilesText(const std::vector<File>& files) {
  std::ostringstream out;
  PrintFiles(out, files);
  return out.str();
}

// The listing, or the listing so far followed by "|" and the failure text.
std::string RecordingsText(const std::vector<Recording>& recordings, const std::vector<File>& files,
                           const std::vector<Receiver>& receivers, const ReferenceLimit& limit = {}) {
  std::ostringstream out;
  const std::string failure = PrintRecordings(out, recordings, files, receivers, limit);
  return failure.empty() ? out.str() : out.str() + "|" + failure;
}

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
      "RelativeLocation: 0\nOrientation: 0\nLatLong: (1.5, -2.25)\nRecordingType: ONVIF\nActiveJob: 9\nTracks:\nJobs:");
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

// Tokens that repeat in a list: a reference names the first such element in list order, however the
// tokens are ordered, and every reference repeats it in full.
TEST(PrintRecordings, AReferenceNamesTheFirstElementWithItsToken) {
  Recording r = Minimal();
  tavorin::client::RecordingTrack track;
  track.files = {6, 2, 9, 7, 6};
  r.tracks = {track};
  tavorin::client::RecordingJob job;
  tavorin::client::RecordingJobSource source;
  source.receiver = 4;
  job.sources = {source, source};
  r.jobs = {job};
  const std::vector<File> files = {{9, "", "/nine", 0, 0, false, 0, 0},
                                   {6, "", "/six-a", 0, 0, false, 0, 0},
                                   {2, "", "/two", 0, 0, false, 0, 0},
                                   {6, "", "/six-b", 0, 0, false, 0, 0}};
  Receiver first;
  first.token = 4;
  first.mediauri = "rtsp://first";
  Receiver second = first;
  second.mediauri = "rtsp://second";
  Receiver other;
  other.token = 8;
  const std::string text = RecordingsText({r}, files, {other, first, second});
  EXPECT_NE(text.find("  Files:\n    Token: 6\n    Path: /six-a\n    Token: 2\n    Path: /two\n    Token: 9\n"
                      "    Path: /nine\n    Token: 7\n    Token: 6\n    Path: /six-a\n  CodecIndices:"),
            std::string::npos)
      << text;
  const std::string source_text =
      "\n    ReceiverToken: 4\n    ReceiverMediaURI: rtsp://first\n    ReceiverAutocreated: 0\n"
      "    ReceiverMode: AutoConnect\n    ReceiverParameters: \n    Token: 0\n    Type: Media\n    SourceTracks:";
  EXPECT_NE(text.find("  Sources:" + source_text + source_text), std::string::npos) << text;
}

// What references repeat is counted against the limit: the listing stops at the reference that passes
// it, and the failure names the limit and what it was made of (the repeated texts in the lists and 8
// bytes per reference).
TEST(PrintRecordings, RepeatedTextsStopAtTheLimit) {
  const std::string path = "/" + std::string(99, 'p');
  const std::string uri = "rtsp://" + std::string(93, 'u');
  Recording with_files = Minimal();
  tavorin::client::RecordingTrack track;
  track.files = {1, 1, 1};
  with_files.tracks = {track};
  Recording with_sources = Minimal();
  tavorin::client::RecordingJob job;
  tavorin::client::RecordingJobSource source;
  source.receiver = 3;
  job.sources = {source, source};
  with_sources.jobs = {job};
  Receiver receiver;
  receiver.token = 3;
  receiver.mediauri = uri;
  const std::vector<File> files = {{1, "", path, 0, 0, false, 0, 0}};
  const std::string head =
      "Token: 7\nName: n\nLocation: l\nDescription: d\nRetentionTime: 0\nAdaptiveStreaming: 0\n"
      "RelativeLocation: 0\nOrientation: 0\nRecordingType: \nTracks:";
  const std::string track_head =
      "\n  Id: 4294967295\n  Token: \n  TrackType: Video\n  Description: \n  FixedFiles: 0\n"
      "  DigitalSignatures: 0\n  Encrypt: 0\n  FlushFrequency: 0\n  RecordOnEvent: 0\n"
      "  PreEventTimeRecordOnEvent: 0\n  PostEventTimeRecordOnEvent: 0\n  Files:";
  const std::string failure =
      "|Failed to get recordings: the file paths and receivers that the recordings name would print more than ";
  // 100 bytes of path and three tokens: 124 bytes, the limit at one byte per byte; the second reference
  // would bring the path's repetitions to 200.
  EXPECT_EQ(RecordingsText({with_files}, files, {}, {1, 0}),
            head + track_head + "\n    Token: 1\n    Path: " + path + "\n    Token: 1" + failure +
                "124 bytes, the limit for 124 bytes of listed paths, receivers and references");
  // 100 bytes of URI and two sources: 116 bytes; a base of 84 more lets both through.
  EXPECT_EQ(RecordingsText({with_sources}, {}, {receiver}, {1, 0}),
            head + "\nJobs:\n  Token: 0\n  Enabled: 0\n  Name: \n  Priority: 0\n  Sources:\n    ReceiverToken: 3" +
                "\n    ReceiverMediaURI: " + uri +
                "\n    ReceiverAutocreated: 0\n    ReceiverMode: AutoConnect\n    ReceiverParameters: \n    Token: 0"
                "\n    Type: Media\n    SourceTracks:\n    ReceiverToken: 3" +
                failure + "116 bytes, the limit for 116 bytes of listed paths, receivers and references");
  EXPECT_EQ(RecordingsText({with_sources}, {}, {receiver}, {1, 84}).find('|'), std::string::npos);
  // The default limit leaves ordinary repetition alone.
  EXPECT_EQ(RecordingsText({with_files, with_sources}, files, {receiver}).find('|'), std::string::npos);
}

// An output that takes `room` bytes, then fails every write (a reader that went away).
class ClosedAfter : public std::streambuf {
 public:
  explicit ClosedAfter(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize size) override {
    if (taken_ + static_cast<std::size_t>(size) > room_) return 0;
    taken_ += static_cast<std::size_t>(size);
    return size;
  }

 private:
  std::size_t room_;
  std::size_t taken_ = 0;
};

// The first write that fails ends the listing: a recordings listing whose references are past the limit
// stops there and reports no limit (the stream's state tells the failure), whether the write fails at
// once, in a block's head or among a track's references.
TEST(Print, AFailedWriteEndsTheListing) {
  const File file{1, "/m", "/" + std::string(1023, 'p'), 0, 0, false, 0, 0};
  Recording recording = Minimal();
  tavorin::client::RecordingTrack track;
  track.files.assign(20000, 1);
  recording.tracks = {track};
  // 60,000 references to a path of 1 KiB: 59 MiB of repeated text, against a limit of 3.7 MiB.
  const std::vector<Recording> recordings(3, recording);
  const ReferenceLimit limit{8, 0};
  {
    std::ostringstream out;
    EXPECT_NE(PrintRecordings(out, recordings, {file}, {}, limit), "");  // on a stream that takes it all
  }
  for (const std::size_t room : {std::size_t{0}, std::size_t{100}, std::size_t{500000}}) {
    SCOPED_TRACE(room);
    ClosedAfter output(room);
    std::ostream out(&output);
    EXPECT_EQ(PrintRecordings(out, recordings, {file}, {}, limit), "");
    EXPECT_TRUE(out.bad());
  }
}

}  // namespace
}  // namespace cli
