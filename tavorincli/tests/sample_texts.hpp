/*
 * Expected output of the printers for the fake server's sample files and recordings. Each record
 * is a block of "Key: value" lines, and records are separated by one blank line. Nested lists are
 * indented two spaces per level under a header line such as "Tracks:". Each raw string closes
 * right after its last value, so the text has no final newline. Keys with empty values keep the
 * space after the colon, as in "Error: ".
 */
#pragma once
// What tavorincli prints for the fake server's sample data (testing_support::SampleFiles, SampleReceivers
// and SampleRecordings(3)), written out rather than computed by the printers under test. No threads.
#include <string_view>

namespace cli_test {

// Three files in token order 101, 102, 103. Each shows its mount point, path, monitor state and
// state.
inline constexpr std::string_view kSampleFilesText = R"(Token: 101
Mount Point: /mnt/disk1
Path: /mnt/disk1/tavorin.dat
Monitor State: Available
State: Mounted

Token: 102
Mount Point: /mnt/disk2
Path: /mnt/disk2/tavorin.dat
Monitor State: Unavailable
State: Unmounted

Token: 103
Mount Point: /mnt/nas
Path: /mnt/nas/archive.dat
Monitor State: Available
State: Mounting)";

// Three recordings, 1000 to 1002, each with two tracks and one job. Recording 1001 has no LatLong
// or ActiveJob line. Its source for receiver 299 prints only ReceiverToken, while receiver 201
// also prints its URI, autocreation, mode and parameters. Under Files, tokens 101 and 103 show the
// Path given for them in kSampleFilesText, and 999, absent there, shows none. Empty Files and
// CodecIndices lists still print their headers.
inline constexpr std::string_view kSampleRecordingsText = R"(Token: 1000
Name: Camera 1
Location: Front door
Description: Recording 1
RetentionTime: 604800
AdaptiveStreaming: 1
RelativeLocation: 0
Orientation: 0
LatLong: (51.5, -0.125)
RecordingType: ONVIF
ActiveJob: 3000
Tracks:
  Id: 1
  Token: video
  TrackType: Video
  Description: Main video
  FixedFiles: 0
  DigitalSignatures: 0
  Encrypt: 0
  FlushFrequency: 10
  RecordOnEvent: 0
  PreEventTimeRecordOnEvent: 0
  PostEventTimeRecordOnEvent: 0
  Files:
    Token: 101
    Path: /mnt/disk1/tavorin.dat
    Token: 103
    Path: /mnt/nas/archive.dat
    Token: 999
  CodecIndices:
    Id: 1
    Codec: H264
    Parameters: profile-level-id=42e01f
  Id: 2
  Token: audio
  TrackType: Audio
  Description: Microphone
  FixedFiles: 0
  DigitalSignatures: 0
  Encrypt: 1
  FlushFrequency: 0
  RecordOnEvent: 0
  PreEventTimeRecordOnEvent: 0
  PostEventTimeRecordOnEvent: 0
  Files:
  CodecIndices:
Jobs:
  Token: 3000
  Enabled: 1
  Name: Continuous
  Priority: 5
  Sources:
    ReceiverToken: 201
    ReceiverMediaURI: rtsp://192.0.2.10/stream1
    ReceiverAutocreated: 1
    ReceiverMode: AlwaysConnect
    ReceiverParameters: transport=tcp;profile=main
    Token: 4000
    Type: Receiver
    SourceTracks:
      Token: 5000
      TrackId: 1
      State: Active
      Error: 
      Parameters: a;b
      ActiveParameters: 

Token: 1001
Name: Camera 2
Location: Car park
Description: Recording 2
RetentionTime: 604800
AdaptiveStreaming: 0
RelativeLocation: 0
Orientation: 1.23457e+06
RecordingType: RTSP
Tracks:
  Id: 1
  Token: video
  TrackType: Video
  Description: Main video
  FixedFiles: 0
  DigitalSignatures: 0
  Encrypt: 0
  FlushFrequency: 10
  RecordOnEvent: 0
  PreEventTimeRecordOnEvent: 0
  PostEventTimeRecordOnEvent: 0
  Files:
    Token: 101
    Path: /mnt/disk1/tavorin.dat
    Token: 103
    Path: /mnt/nas/archive.dat
    Token: 999
  CodecIndices:
    Id: 1
    Codec: H264
    Parameters: profile-level-id=42e01f
  Id: 2
  Token: audio
  TrackType: Audio
  Description: Microphone
  FixedFiles: 0
  DigitalSignatures: 0
  Encrypt: 1
  FlushFrequency: 0
  RecordOnEvent: 0
  PreEventTimeRecordOnEvent: 0
  PostEventTimeRecordOnEvent: 0
  Files:
  CodecIndices:
Jobs:
  Token: 3001
  Enabled: 1
  Name: Continuous
  Priority: 5
  Sources:
    ReceiverToken: 299
    Token: 4001
    Type: Receiver
    SourceTracks:
      Token: 5001
      TrackId: 1
      State: Active
      Error: 
      Parameters: a;b
      ActiveParameters: 

Token: 1002
Name: Camera 3
Location: Front door
Description: Recording 3
RetentionTime: 604800
AdaptiveStreaming: 1
RelativeLocation: 0
Orientation: 1.23457e+06
LatLong: (51.5, -0.125)
RecordingType: RTSP
Tracks:
  Id: 1
  Token: video
  TrackType: Video
  Description: Main video
  FixedFiles: 0
  DigitalSignatures: 0
  Encrypt: 0
  FlushFrequency: 10
  RecordOnEvent: 0
  PreEventTimeRecordOnEvent: 0
  PostEventTimeRecordOnEvent: 0
  Files:
    Token: 101
    Path: /mnt/disk1/tavorin.dat
    Token: 103
    Path: /mnt/nas/archive.dat
    Token: 999
  CodecIndices:
    Id: 1
    Codec: H264
    Parameters: profile-level-id=42e01f
  Id: 2
  Token: audio
  TrackType: Audio
  Description: Microphone
  FixedFiles: 0
  DigitalSignatures: 0
  Encrypt: 1
  FlushFrequency: 0
  RecordOnEvent: 0
  PreEventTimeRecordOnEvent: 0
  PostEventTimeRecordOnEvent: 0
  Files:
  CodecIndices:
Jobs:
  Token: 3002
  Enabled: 1
  Name: Continuous
  Priority: 5
  Sources:
    ReceiverToken: 201
    ReceiverMediaURI: rtsp://192.0.2.10/stream1
    ReceiverAutocreated: 1
    ReceiverMode: AlwaysConnect
    ReceiverParameters: transport=tcp;profile=main
    Token: 4002
    Type: Receiver
    SourceTracks:
      Token: 5002
      TrackId: 1
      State: Active
      Error: 
      Parameters: a;b
      ActiveParameters: )";

}  // namespace cli_test
