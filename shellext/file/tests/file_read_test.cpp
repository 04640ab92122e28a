/*
 * Tests FileRead end to end: each test writes a recording file from a FileSpec (or raw bytes),
 * opens it through OpenAndWait and checks the result code, the progress, the built device model
 * and payloads read back with ReadAt. Parameterized suites sweep container and index cases, every
 * track list and every frame list, and failures of single file operations injected through
 * FaultyOpener. A FaultyOpener numbers the reads as 1 magic, 2 reserved, 3 index length, 4 index
 * block, 5 first frame, and the seeks as 1 start, 2 trailer, 3 index, 4 first frame. Cancellation
 * tests hold the reader inside one read with a promise, call Close from another thread and then
 * let the read go on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <boost/endian/conversion.hpp>

#include "shellext/file/file_read.hpp"
#include "shellext/file/format.hpp"
#include "shellext/file/tests/reader_test_support.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/growth_check.hpp"
#include "testing/recording_file_writer.hpp"

namespace file {

// Reads the private running flag, so tests can wait until Close has cleared it before releasing a
// held read.
struct FileReadTestAccess {
  static bool Running(const FileRead& reader) { return reader.running_.load(); }
};

namespace {

using file_test::Faults;
using file_test::FaultyOpener;
using file_test::OneFrame;
using file_test::OpenAndWait;
using testing_support::FileSpec;
using testing_support::FrameSpec;
using testing_support::RecordingFileImage;
using testing_support::TrackSpec;

constexpr const char* kPassphrase = "correct horse";

class FileReadTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_.Path() + "/" + name; }
  // Keeps the writer's image, which holds payload offsets and region and index sizes, in image_;
  // each call replaces the image of the file written before.
  std::string Write(const FileSpec& spec, const std::string& name = "f.tvn") {
    image_ = testing_support::WriteRecordingFile(PathOf(name), spec);
    return PathOf(name);
  }
  std::string WriteRaw(const std::vector<std::uint8_t>& bytes, const std::string& name = "raw.tvn") {
    testing_support::WriteBytes(PathOf(name), bytes);
    return PathOf(name);
  }
  // Reads back exactly h.size bytes at the header's offset; a failed ReadAt is reported and yields
  // the zero-filled buffer.
  std::vector<std::uint8_t> Payload(FileRead& reader, const FRAMEHEADER& h) {
    std::vector<std::uint8_t> out(h.size);
    EXPECT_EQ(reader.ReadAt(h.offset, h.size, out.data()), kReadAtOk);
    return out;
  }

  testing_support::TempDir dir_;
  RecordingFileImage image_;
};

// ---- a complete file, plain and encrypted ----

FileSpec RichSpec() {
  using testing_support::CodecSpec;
  FileSpec spec;
  auto frame = [](FrameList list, std::uint64_t time, std::vector<std::uint8_t> payload) {
    FrameSpec f;
    f.list = list;
    f.time = time;
    f.payload = std::move(payload);
    return f;
  };

  TrackSpec video;
  video.id = 3;
  video.token = "video3";
  video.description = "main camera";
  // Two codec indices in descending id order; the model sorts them by id, and the one without
  // parameters reads back as an empty string.
  video.codecindices = {{7, 4, std::string("h265")}, {2, 3, std::nullopt}};
  {
    FrameSpec h264 = frame(FrameList::h264_frames, 300, {0x10, 0x11});
    h264.keyframe = true;
    h264.codecindex = 2;
    h264.values = {1, 2};
    h264.extradata = {9, 9};
    FrameSpec h265 = frame(FrameList::h265_frames, 100, {0x20});
    h265.flag = true;
    h265.values = {5};
    h265.codecindex = 7;
    FrameSpec jpeg = frame(FrameList::jpeg_frames, 200, {0x30, 0x31, 0x32});
    jpeg.param16 = 7;
    jpeg.param32 = 8;
    jpeg.param8 = {1, 2, 3, 4};
    jpeg.quanttable1 = std::vector<std::uint8_t>(64, 0x11);
    jpeg.quanttable2 = std::vector<std::uint8_t>(63, 0x22);
    FrameSpec mpeg4 = frame(FrameList::mpeg4_frames, 400, {0x40});
    // Its entry is read and counted but has no payload, so it must not appear among the track's
    // frames.
    FrameSpec no_payload = frame(FrameList::h264_frames, 50, {});
    no_payload.omit_payload = true;
    video.frames = {h264, h265, jpeg, mpeg4, no_payload};
  }
  TrackSpec video_b;
  video_b.id = 1;

  TrackSpec audio;  // shares its id with a video track: allowed across lists
  audio.id = 3;
  audio.token = "audio3";
  audio.frames = {frame(FrameList::pcmu_frames, 2, {0x50}), frame(FrameList::pcma_frames, 1, {0x51}),
                  frame(FrameList::g726_frames, 3, {0x52})};

  testing_support::RecordingSpec rec5;
  rec5.token = 5;
  rec5.name = "five";
  rec5.location = "hall";
  rec5.Tracks(TrackList::video_tracks) = {video, video_b};
  rec5.Tracks(TrackList::audio_tracks) = {audio};
  const std::pair<TrackList, FrameList> detectors[] = {
      {TrackList::metadata_tracks, FrameList::metadata_frames},
      {TrackList::objectdetector_tracks, FrameList::objectdetector_frames},
      {TrackList::coraldetector_tracks, FrameList::coraldetector_frames},
      {TrackList::whisper_tracks, FrameList::whisper_frames},
      {TrackList::audioclassification_tracks, FrameList::audioclassification_frames},
  };
  // Each detector frame gets its own payload byte, starting at 0x60 and counting up.
  std::uint8_t tag = 0x60;
  for (const auto& [tracks, frames] : detectors) {
    TrackSpec t;
    t.id = 1;
    FrameSpec with_format = frame(frames, 20, {tag++});
    with_format.format = 5;
    t.frames = {frame(frames, 10, {tag++}), with_format};
    rec5.Tracks(tracks) = {t};
  }
  testing_support::RecordingSpec rec2;
  rec2.token = 2;
  rec2.name = "two";

  testing_support::DeviceSpec dev20;
  dev20.token = 20;
  dev20.name = "cam-b";
  testing_support::DeviceSpec dev10;
  dev10.token = 10;
  dev10.name = "cam-a";
  dev10.address = "192.0.2.10";
  dev10.extra = "x";
  dev10.recordings = {rec5, rec2};
  spec.devices = {dev20, dev10};
  spec.frame_gap = 5;
  return spec;
}

class FileReadRoundTrip : public FileReadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileReadRoundTrip, BuildsTheWholeModel) {
  FileSpec spec = RichSpec();
  const bool encrypted = GetParam();
  if (encrypted) spec.passphrase = kPassphrase;
  const std::string path = Write(spec);
  EXPECT_EQ(FileRead::IsEncrypted(path), encrypted);

  FileRead reader;
  const auto outcome = OpenAndWait(reader, path, encrypted ? kPassphrase : "");
  ASSERT_EQ(outcome.code, kReadOk);
  EXPECT_EQ(outcome.progress, 1.0f);
  EXPECT_EQ(reader.Path(), path);

  ASSERT_EQ(reader.devices_.size(), 2u);
  // Device 10 was written after device 20 but comes first, since the set sorts by token.
  const DEVICE& dev = *reader.devices_.begin();  // ascending token order
  EXPECT_EQ(dev.token, 10u);
  EXPECT_EQ(dev.name, "cam-a");
  EXPECT_EQ(dev.address, "192.0.2.10");
  EXPECT_EQ(dev.extra, "x");
  EXPECT_EQ(reader.devices_.rbegin()->name, "cam-b");
  EXPECT_TRUE(reader.devices_.rbegin()->recordings.empty());
  ASSERT_EQ(dev.recordings.size(), 2u);
  EXPECT_EQ(dev.recordings.begin()->token, 2u);
  EXPECT_EQ(dev.recordings.begin()->location, "");

  const auto rec = reader.FindRecording(10, 5);
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(rec->location, "hall");
  ASSERT_EQ(rec->video_tracks.size(), 2u);
  // Ids 1 and 3 in the set, so the last element is track 3.
  const TRACK& video = *rec->video_tracks.rbegin();
  EXPECT_EQ(video.id, 3u);
  EXPECT_EQ(video.token, "video3");
  EXPECT_EQ(video.description, "main camera");
  ASSERT_EQ(video.codecindices.size(), 2u);
  EXPECT_EQ(*video.codecindices.begin(), CODECINDEX(2, 3, ""));
  EXPECT_EQ(*video.codecindices.rbegin(), CODECINDEX(7, 4, "h265"));

  // Sorted by time; the frame without payload is skipped.
  ASSERT_EQ(video.frames.size(), 4u);
  std::vector<int> types;
  for (const auto& f : video.frames) types.push_back(f->GetType());
  // Time order 100, 200, 300, 400 is H.265, JPEG, H.264, MPEG-4, whatever list each frame was
  // written in; the casts below confirm which type each number is.
  EXPECT_EQ(types, (std::vector<int>{5, 2, 1, 4}));

  const auto& h265 = dynamic_cast<const H265FRAMEHEADER&>(*video.frames[0]);
  EXPECT_TRUE(h265.flag);
  EXPECT_FALSE(h265.keyframe);
  EXPECT_EQ(h265.codecindex, 7u);
  EXPECT_EQ(h265.values, (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(Payload(reader, h265), (std::vector<std::uint8_t>{0x20}));

  const auto& jpeg = dynamic_cast<const JPEGFRAMEHEADER&>(*video.frames[1]);
  EXPECT_TRUE(jpeg.keyframe);
  EXPECT_EQ(jpeg.param16, 7);
  EXPECT_EQ(jpeg.param32, 8u);
  EXPECT_EQ((std::array<int, 4>{jpeg.param8a, jpeg.param8b, jpeg.param8c, jpeg.param8d}),
            (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(jpeg.quanttable1, QuantTable{[] {
              QuantTable t;
              t.fill(0x11);
              return t;
            }()});
  // The table field was written with 63 bytes, one short of a full table, and the reader leaves
  // such a table all zeros.
  EXPECT_EQ(jpeg.quanttable2, QuantTable{});  // 63 bytes read as zeros
  EXPECT_EQ(Payload(reader, jpeg), (std::vector<std::uint8_t>{0x30, 0x31, 0x32}));

  const auto& h264 = dynamic_cast<const H264FRAMEHEADER&>(*video.frames[2]);
  EXPECT_TRUE(h264.keyframe);
  EXPECT_EQ(h264.time, 300u);
  EXPECT_EQ(h264.extradata, (std::vector<std::uint8_t>{9, 9}));
  EXPECT_EQ(h264.values, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(Payload(reader, h264), (std::vector<std::uint8_t>{0x10, 0x11}));
  // The payload lies where the writer put it: offsets count from the start of the frame data region.
  EXPECT_EQ(h264.offset, image_.frames[0].payload_offset);
  EXPECT_FALSE(video.frames[3]->keyframe);

  ASSERT_EQ(rec->audio_tracks.size(), 1u);
  std::vector<int> audio_types;
  for (const auto& f : rec->audio_tracks.begin()->frames) audio_types.push_back(f->GetType());
  // Times 1, 2, 3 put the PCMA frame first, then PCMU, then G.726.
  EXPECT_EQ(audio_types, (std::vector<int>{11, 7, 8}));

  const TrackSet* detector_sets[] = {&rec->metadata_tracks, &rec->objectdetector_tracks, &rec->coraldetector_tracks,
                                     &rec->whisper_tracks, &rec->audioclassification_tracks};
  const int detector_types[] = {3, 6, 9, 10, 12};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(detector_sets[i]->size(), 1u);
    const auto& frames = detector_sets[i]->begin()->frames;
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->GetType(), detector_types[i]);
    // Only the metadata header (i == 0) is a FormatFrameHeader<3>; the other detector headers keep
    // their format field elsewhere.
    EXPECT_EQ(dynamic_cast<const FormatFrameHeader<3>*>(frames[0].get()) != nullptr, i == 0);
    // Format defaults to 1 when left out.
    auto format_of = [](const FRAMEHEADER& h) -> int {
      switch (h.GetType()) {
        case 3:
          return dynamic_cast<const METADATAFRAMEHEADER&>(h).format;
        case 6:
          return dynamic_cast<const OBJECTDETECTORFRAMEHEADER&>(h).format;
        case 9:
          return dynamic_cast<const CORALDETECTORFRAMEHEADER&>(h).format;
        case 10:
          return dynamic_cast<const WHISPERDETECTORFRAMEHEADER&>(h).format;
        default:
          return dynamic_cast<const AUDIOCLASSIFICATIONFRAMEHEADER&>(h).format;
      }
    };
    EXPECT_EQ(format_of(*frames[0]), 1);
    EXPECT_EQ(format_of(*frames[1]), 5);
  }

  // Lookups by a device or recording token that is not in the model give no value.
  EXPECT_FALSE(reader.FindDevice(11).has_value());
  EXPECT_EQ(reader.FindDevice(20)->name, "cam-b");
  EXPECT_FALSE(reader.FindRecording(10, 6).has_value());
  EXPECT_FALSE(reader.FindRecording(11, 5).has_value());

  reader.Close();
  EXPECT_TRUE(reader.devices_.empty());
  EXPECT_TRUE(reader.Path().empty());
  std::uint8_t byte = 0;
  // Close drops the open file, so ReadAt fails at its seek rather than at the bounds check.
  EXPECT_EQ(reader.ReadAt(0, 1, &byte), kReadAtSeekFailed);  // no open file after Close
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, FileReadRoundTrip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

// ---- header, trailer, index block and index checks ----

struct ContainerCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  const char* passphrase;
  int code;
};

std::vector<std::uint8_t> Bytes(const FileSpec& spec) { return testing_support::BuildRecordingFile(spec).bytes; }

FileSpec Encrypted(FileSpec spec = {}) {
  spec.passphrase = kPassphrase;
  return spec;
}

// A zero-filled file of total bytes with magic in the first eight bytes and n in the last eight,
// where the index length is read; Header(magic, 24, 0) is magic, eight reserved zeros and an index
// length of 0.
std::vector<std::uint8_t> Header(std::uint64_t magic, std::size_t total, std::uint64_t n) {
  std::vector<std::uint8_t> bytes(total, 0);
  boost::endian::store_little_u64(bytes.data(), magic);
  if (total >= 8) boost::endian::store_little_u64(bytes.data() + total - 8, n);
  return bytes;
}

std::vector<ContainerCase> ContainerCases() {
  auto spec_with = [](auto edit) {
    return [edit] {
      FileSpec spec = OneFrame(FrameList::h264_frames);
      edit(spec);
      return Bytes(spec);
    };
  };
  auto ciphertext_of = [](std::size_t n) {
    return [n] {
      FileSpec spec = Encrypted();
      spec.index_block = std::vector<std::uint8_t>(n, 0x5A);
      return Bytes(spec);
    };
  };
  // Each case builds its bytes on demand; the smallest file the reader accepts is 24 bytes: magic,
  // reserved field and index length.
  return {
      {"Valid", spec_with([](FileSpec&) {}), "", kReadOk},
      {"ReservedFieldIgnored", spec_with([](FileSpec& s) { s.reserved = ~0ull; }), "", kReadOk},
      {"NoDevicesAtAllIsValid", [] { return Bytes(FileSpec{}); }, "", kReadOk},
      {"TwentyThreeBytes", [] { return std::vector<std::uint8_t>(23, 0); }, "", kFileTooShort},
      {"TwentyFourBytesEmptyIndex", [] { return Header(kPlainIndexMagic, 24, 0); }, "", kIndexVerifyFailed},
      {"WrongMagic", spec_with([](FileSpec& s) { s.magic = kPlainIndexMagic ^ 1; }), "", kUnknownMagic},
      {"EncryptedWithoutPassphrase", [] { return Bytes(Encrypted()); }, "", kPassphraseMissing},
      {"EncryptedWithoutPassphraseBrokenTrailer",
       [] {
         FileSpec s = Encrypted();
         s.truncate = 5;
         return Bytes(s);
       },
       "", kPassphraseMissing},
      {"IndexLengthIsFileSizeMinus23",
       [] {
         auto b = Header(kPlainIndexMagic, 40, 0);
         // Index length 17 in a 40-byte file: one more than the 16 bytes left after magic,
         // reserved field and length, so it is refused as too large.
         boost::endian::store_little_u64(b.data() + 32, 40 - 23);
         return b;
       },
       "", kIndexLengthTooLarge},
      {"TruncatedTrailer", spec_with([](FileSpec& s) { s.truncate = 4; }), "", kIndexLengthTooLarge},
      {"EncryptedBlockOf8", ciphertext_of(8), kPassphrase, kEncryptedIndexTooShort},
      {"EncryptedBlockOf9", ciphertext_of(9), kPassphrase, kDecryptFailed},
      {"EncryptedBlockOf15", ciphertext_of(15), kPassphrase, kDecryptFailed},
      {"BadPadding",
       [] {
         FileSpec s = Encrypted(OneFrame(FrameList::h264_frames));
         s.bad_padding = true;
         return Bytes(s);
       },
       kPassphrase, kDecryptFailed},
      {"WrongCheckValue",
       [] {
         FileSpec s = Encrypted(OneFrame(FrameList::h264_frames));
         s.check_value = kIndexCheckValue + 1;
         return Bytes(s);
       },
       kPassphrase, kDecryptFailed},
      {"WrongPassphrase", [] { return Bytes(Encrypted(OneFrame(FrameList::h264_frames))); }, "wrong horse",
       kDecryptFailed},
      {"PlaintextOf7Bytes",
       [] {
         // The decrypted index is 7 bytes, below the minimum the reader takes after decryption.
         FileSpec s = Encrypted();
         s.plaintext = std::vector<std::uint8_t>(7, 1);
         return Bytes(s);
       },
       kPassphrase, kPlaintextTooShort},
      {"EncryptedIndexDoesNotVerify",
       [] {
         FileSpec s = Encrypted();
         s.index_buffer = std::vector<std::uint8_t>(40, 0xFF);
         return Bytes(s);
       },
       kPassphrase, kIndexVerifyFailed},
      {"IndexDoesNotVerify",
       [] {
         FileSpec s;
         s.index_buffer = std::vector<std::uint8_t>(40, 0xFF);
         return Bytes(s);
       },
       "", kIndexVerifyFailed},
      {"IndexWithoutDevices",
       [] {
         FileSpec s;
         // No device vector at all is an error, while an empty device list (the
         // NoDevicesAtAllIsValid case) reads fine.
         s.devices.reset();
         return Bytes(s);
       },
       "", kNoDevices},
      {"DeviceWithoutRecordings",
       [] {
         FileSpec s;
         s.devices->emplace_back().recordings.reset();
         return Bytes(s);
       },
       "", kNoRecordings},
      {"DuplicateRecording",
       [] {
         FileSpec s;
         auto& d = s.devices->emplace_back();
         d.recordings->emplace_back().token = 4;
         d.recordings->emplace_back().token = 4;
         return Bytes(s);
       },
       "", kDuplicateRecording},
      {"RecordingTokenMayRepeatAcrossDevices",
       [] {
         // Recording tokens need to be unique only within one device: token 4 under devices 1 and
         // 2 reads fine.
         FileSpec s;
         for (std::uint64_t t : {1, 2}) {
           auto& d = s.devices->emplace_back();
           d.token = t;
           d.recordings->emplace_back().token = 4;
         }
         return Bytes(s);
       },
       "", kReadOk},
  };
}

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class FileReadContainer : public FileReadTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(FileReadContainer, ResultCode) {
  const ContainerCase& c = GetParam();
  FileRead reader;
  EXPECT_EQ(OpenAndWait(reader, WriteRaw(c.make()), c.passphrase).code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileReadContainer, ::testing::ValuesIn(ContainerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileReadTest, DuplicateDeviceKeepsTheDevicesBeforeIt) {
  FileSpec spec;
  // The duplicate 5 comes third; devices 5 and 3, read before it, stay in the model, which then
  // holds two devices, the first with token 3.
  for (std::uint64_t token : {5, 3, 5, 9}) spec.devices->emplace_back().token = token;
  FileRead reader;
  EXPECT_EQ(OpenAndWait(reader, Write(spec)).code, kDuplicateDevice);
  ASSERT_EQ(reader.devices_.size(), 2u);
  EXPECT_EQ(reader.devices_.begin()->token, 3u);
}

TEST_F(FileReadTest, EmptyDeviceListGoesStraightToFullProgress) {
  FileRead reader;
  const auto outcome = OpenAndWait(reader, Write(FileSpec{}));
  EXPECT_EQ(outcome.code, kReadOk);
  EXPECT_EQ(outcome.progress, 1.0f);
  EXPECT_TRUE(reader.devices_.empty());
}

TEST_F(FileReadTest, CheckOnlyStopsAfterDecryption) {
  FileSpec spec = Encrypted();
  // With check_only the read ends once decryption succeeds, so an index that would fail
  // verification still gives kReadOk and no devices.
  spec.index_buffer = std::vector<std::uint8_t>(40, 0xFF);  // would not verify
  const std::string path = Write(spec);
  FileRead reader;
  const auto outcome = OpenAndWait(reader, path, kPassphrase, /*check_only=*/true);
  EXPECT_EQ(outcome.code, kReadOk);
  EXPECT_EQ(outcome.progress, 1.0f);
  EXPECT_TRUE(reader.devices_.empty());
  // check_only still decrypts, so a wrong passphrase fails as in a full read.
  EXPECT_EQ(OpenAndWait(reader, path, "wrong", true).code, kDecryptFailed);
}

TEST_F(FileReadTest, EmptyFrameDataRegion) {
  // N = S - 24: only an entry at offset 0 with size 0 passes the location checks, and it cannot verify.
  FileSpec spec = OneFrame(FrameList::h264_frames, [](FrameSpec& f) {
    f.omit_buffer = true;
    f.entry_offset = 0;
    f.entry_size = 0;
  });
  FileRead reader;
  EXPECT_EQ(OpenAndWait(reader, Write(spec)).code, FrameVerifyFailedCode(FrameList::h264_frames));
  EXPECT_EQ(image_.region_size, 0u);

  FileSpec no_frames;
  // A track with no frames reads fine even though the frame data region is empty.
  no_frames.devices->emplace_back().recordings->emplace_back().Tracks(TrackList::video_tracks).emplace_back();
  EXPECT_EQ(OpenAndWait(reader, Write(no_frames)).code, kReadOk);
  EXPECT_EQ(reader.devices_.begin()->recordings.begin()->video_tracks.size(), 1u);
}

// ---- per track list and per frame list codes ----

std::vector<TrackList> AllTrackLists() {
  std::vector<TrackList> all;
  for (std::size_t i = 0; i < kTrackListCount; ++i) all.push_back(static_cast<TrackList>(i));
  return all;
}

std::vector<FrameList> AllFrameLists() {
  std::vector<FrameList> all;
  for (std::size_t i = 0; i < kFrameListCount; ++i) all.push_back(static_cast<FrameList>(i));
  return all;
}

class FileReadTrackList : public FileReadTest, public ::testing::WithParamInterface<TrackList> {
 protected:
  FileSpec TwoTracks(std::uint64_t id_a, std::uint64_t id_b) {
    FileSpec spec;
    auto& tracks = spec.devices->emplace_back().recordings->emplace_back().Tracks(GetParam());
    tracks.emplace_back().id = id_a;
    tracks.emplace_back().id = id_b;
    return spec;
  }
};

TEST_P(FileReadTrackList, KeysAndCodecIndices) {
  const TrackList list = GetParam();
  // Each track list has its own block of three codes: a for a duplicate track id, a + 1 for
  // missing codec indices, a + 2 for a duplicate codec index id.
  const int a = DuplicateTrackCode(list);
  FileRead reader;
  EXPECT_EQ(OpenAndWait(reader, Write(TwoTracks(1, 2))).code, kReadOk);
  EXPECT_EQ(OpenAndWait(reader, Write(TwoTracks(2, 2))).code, a);

  FileSpec missing = TwoTracks(1, 2);
  (*missing.devices)[0].recordings->at(0).Tracks(list)[1].codecindices.reset();
  EXPECT_EQ(OpenAndWait(reader, Write(missing)).code, a + 1);

  FileSpec dup = TwoTracks(1, 2);
  (*dup.devices)[0].recordings->at(0).Tracks(list)[1].codecindices = {{4, 0, {}}, {6, 1, {}}, {4, 2, {}}};
  EXPECT_EQ(OpenAndWait(reader, Write(dup)).code, a + 2);
}

INSTANTIATE_TEST_SUITE_P(AllLists, FileReadTrackList, ::testing::ValuesIn(AllTrackLists()),
                         [](const auto& info) { return std::string(TrackListName(info.param)); });

class FileReadFrameList : public FileReadTest, public ::testing::WithParamInterface<FrameList> {};

TEST_P(FileReadFrameList, EntryChecks) {
  const FrameList list = GetParam();
  // Each frame list has its own block of codes: b out of range, b + 1 read failed, b + 2 verify
  // failed.
  const int b = FrameOutOfRangeCode(list);
  struct Case {
    const char* name;
    std::function<void(FrameSpec&)> edit;
    int code;
  };
  // The one frame buffer is the whole region, so its offset is 0 and D is its size.
  const std::uint64_t d = testing_support::BuildRecordingFile(OneFrame(list)).region_size;
  const Case cases[] = {
      {"valid", [](FrameSpec&) {}, kReadOk},
      {"offset past the region",
       [&](FrameSpec& f) {
         // Offset one past the region's end is out of range even with size 0.
         f.entry_offset = d + 1;
         f.entry_size = 0;
       },
       b},
      {"size past the region", [&](FrameSpec& f) { f.entry_size = d + 1; }, b},
      {"size 2147483647", [](FrameSpec& f) { f.entry_size = 2147483647; }, b},
      {"empty entry at the end of the region",
       [&](FrameSpec& f) {
         // Offset d with size 0 passes the location checks but cannot verify, hence b + 2, not b.
         f.entry_offset = d;
         f.entry_size = 0;
       },
       b + 2},
      {"size 0", [](FrameSpec& f) { f.entry_size = 0; }, b + 2},
      {"buffer cut short", [&](FrameSpec& f) { f.entry_size = d - 4; }, b + 2},
      {"corrupt buffer", [](FrameSpec& f) { f.corrupt_buffer = true; }, b + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileRead reader;
    EXPECT_EQ(OpenAndWait(reader, Write(OneFrame(list, c.edit))).code, c.code);
  }

  // Read 5 is the first frame read.
  FileRead failing(FaultyOpener(file_test::ReadFails(5)));
  EXPECT_EQ(OpenAndWait(failing, Write(OneFrame(list))).code, b + 1);
  FileRead short_read(FaultyOpener(file_test::ReadShort(5)));
  EXPECT_EQ(OpenAndWait(short_read, Write(OneFrame(list))).code, b + 1);
  FileRead seek_fails(FaultyOpener(file_test::SeekFails(4)));
  EXPECT_EQ(OpenAndWait(seek_fails, Write(OneFrame(list))).code, b + 1);
}

TEST_P(FileReadFrameList, OnlyTheListsOfTheTracksOwnKindAreRead) {
  const FrameList list = GetParam();
  // Put the (broken) frame into a track list that does not read this frame list.
  const TrackList own = TrackListOf(list);
  const TrackList other = own == TrackList::video_tracks ? TrackList::audio_tracks : TrackList::video_tracks;
  // An offset of ~0 would give the out-of-range code if this entry were read at all.
  FileSpec spec = OneFrame(list, [](FrameSpec& f) { f.entry_offset = ~0ull; });
  auto& recording = (*spec.devices)[0].recordings->at(0);
  // The track is copied into the other list and removed from its own list, so only a list that
  // does not read this frame list holds the broken frame.
  recording.Tracks(other) = recording.Tracks(own);
  recording.tracks[static_cast<std::size_t>(own)].reset();
  FileRead reader;
  ASSERT_EQ(OpenAndWait(reader, Write(spec)).code, kReadOk);
  const TRACK& track = *reader.devices_.begin()->recordings.begin()->Tracks(other).begin();
  // The frame list of another track kind is skipped, so the track ends up with no frames.
  EXPECT_TRUE(track.frames.empty());
}

INSTANTIATE_TEST_SUITE_P(AllLists, FileReadFrameList, ::testing::ValuesIn(AllFrameLists()),
                         [](const auto& info) { return std::string(FrameListName(info.param)); });

TEST_F(FileReadTest, ProgressCountsOnlyTheEntriesThatAreRead) {
  // An audio track's H.264 list is neither read nor counted; a frame without payload is counted.
  FileSpec spec = OneFrame(FrameList::h264_frames, [](FrameSpec& f) { f.omit_payload = true; });
  auto& recording = (*spec.devices)[0].recordings->at(0);
  auto& video = recording.Tracks(TrackList::video_tracks)[0];
  // Four H.264 entries: the first and fourth lack a payload, the second has one and the third is
  // made corrupt; the audio track adds four more that are neither read nor counted.
  for (int i = 0; i < 3; ++i) video.frames.push_back(video.frames[0]);
  video.frames[1].omit_payload = false;
  video.frames[2].corrupt_buffer = true;
  TrackSpec audio;
  audio.frames.assign(4, video.frames[1]);
  recording.Tracks(TrackList::audio_tracks).push_back(audio);

  FileRead reader;
  const auto failed = OpenAndWait(reader, Write(spec));
  EXPECT_EQ(failed.code, FrameVerifyFailedCode(FrameList::h264_frames));
  // Fails at the third of the four counted entries, leaving progress at 3 / 4.
  EXPECT_EQ(failed.progress, 0.75f);  // third of four counted entries

  video.frames[2].corrupt_buffer = false;
  const auto done = OpenAndWait(reader, Write(spec));
  ASSERT_EQ(done.code, kReadOk);
  EXPECT_EQ(done.progress, 1.0f);
  const RECORDING& rec = *reader.devices_.begin()->recordings.begin();
  // Only the second entry has a payload; the first, third and fourth lack one and are skipped.
  EXPECT_EQ(rec.video_tracks.begin()->frames.size(), 1u);  // the three without payload are skipped
  EXPECT_TRUE(rec.audio_tracks.begin()->frames.empty());
}

// One device, recording and video track whose `entries` H.264 entries all name the file's one frame buffer,
// which holds a payload of payload_size bytes.
FileSpec OneBufferNamedOverAndOver(std::size_t payload_size, std::uint64_t entries) {
  FileSpec spec = OneFrame(FrameList::h264_frames, [&](FrameSpec& f) { f.payload.assign(payload_size, 7); });
  // The one frame buffer is the whole region: offset 0, size D.
  const std::uint64_t d = testing_support::BuildRecordingFile(spec).region_size;
  auto& track = (*spec.devices)[0].recordings->at(0).Tracks(TrackList::video_tracks)[0];
  // The generated entries plus the spec's own frame give `entries` entries in all, each with time
  // i + 1.
  track.generated_count = entries - 1;
  track.generate = [d](std::uint64_t i, FrameSpec& f) {
    f.list = FrameList::h264_frames;
    f.time = i + 1;
    f.omit_buffer = true;
    f.entry_offset = 0;
    // Every generated entry names the whole region, offset 0 and size d, which is the one buffer
    // the first frame wrote.
    f.entry_size = d;
  };
  return spec;
}

TEST_F(FileReadTest, ABufferNamedByManyEntriesIsReadOnceAndShownForEach) {
  // A 1 MiB buffer named by 100 entries in one file and 1000 in the other.
  constexpr std::size_t kPayload = 1 << 20;
  const std::string few = Write(OneBufferNamedOverAndOver(kPayload, 100), "few.tvn");
  const std::string many = Write(OneBufferNamedOverAndOver(kPayload, 1000), "many.tvn");
  FileRead reader;
  ASSERT_EQ(OpenAndWait(reader, many).code, kReadOk);
  const auto& frames = reader.devices_.begin()->recordings.begin()->video_tracks.begin()->frames;
  ASSERT_EQ(frames.size(), 1000u);
  for (const auto& frame : frames) {
    // Every entry shows the same payload offset and size, even though the buffer is read only
    // once.
    EXPECT_EQ(frame->offset, image_.frames[0].payload_offset);
    EXPECT_EQ(frame->size, kPayload);
  }
  // The same file size with ten times the entries: reading work that grew with the entries times the
  // buffer's size would take about ten times as long.
  const auto growth =
      testing_support::MeasureGrowth([&] { OpenAndWait(reader, few); }, [&] { OpenAndWait(reader, many); });
  // Below 3 where ten times the entries would give about 10 if each entry read the buffer again.
  EXPECT_LT(growth.Ratio(), 3.0) << growth.small_seconds << " s against " << growth.large_seconds << " s";
}

// A small frame buffer at the start of the region followed by one of about 1 MiB; `entries` more entries all
// start at the small buffer and name one byte less each, so every one verifies (the rest of the region is
// trailing bytes to it) and is a distinct buffer of about 1 MiB.
FileSpec OverlappingBuffers(std::uint64_t entries) {
  FileSpec spec = OneFrame(FrameList::h264_frames);
  auto& track = (*spec.devices)[0].recordings->at(0).Tracks(TrackList::video_tracks)[0];
  FrameSpec large = track.frames[0];
  large.time = 1;
  large.payload.assign(std::size_t{1} << 20, 9);
  track.frames.push_back(large);
  const std::uint64_t d = testing_support::BuildRecordingFile(spec).region_size;
  track.generated_count = entries;
  track.generate = [d](std::uint64_t i, FrameSpec& f) {
    f.list = FrameList::h264_frames;
    f.time = i + 2;
    f.omit_buffer = true;
    f.entry_offset = 0;
    // Sizes d - 1, d - 2 and so on: every entry starts at 0, and each is a distinct buffer, so
    // none reuses a buffer read before.
    f.entry_size = d - 1 - i;
  };
  return spec;
}

TEST_F(FileReadTest, OverlappingBuffersNamedOverAndOverFailOnceTheyReadMoreThanTheRegionPerList) {
  const std::string few = Write(OverlappingBuffers(1000), "few.tvn");
  const std::string many = Write(OverlappingBuffers(10000), "many.tvn");
  FileRead reader;
  // With 10000 entries the bytes read for the list exceed the region's size, and the list fails
  // with its read-failed code.
  EXPECT_EQ(OpenAndWait(reader, many).code, FrameReadFailedCode(FrameList::h264_frames));
  // The same file size with ten times the entries: without a bound the walk would read about 1 MiB per
  // entry.
  const auto growth =
      testing_support::MeasureGrowth([&] { OpenAndWait(reader, few); }, [&] { OpenAndWait(reader, many); });
  EXPECT_LT(growth.Ratio(), 3.0) << growth.small_seconds << " s against " << growth.large_seconds << " s";
}

// ---- file access failures ----

struct AccessCase {
  const char* name;
  Faults faults;
  int code;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class FileReadAccess : public FileReadTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(FileReadAccess, ResultCode) {
  const std::string path = Write(OneFrame(FrameList::h264_frames));
  FileRead reader(FaultyOpener(GetParam().faults));
  EXPECT_EQ(OpenAndWait(reader, path).code, GetParam().code);
}

// In read order: size, seek to the start, magic, reserved field, seek to the trailer, index
// length, seek to the index, index block; a failed or short read at each step gives that step's
// code.
INSTANTIATE_TEST_SUITE_P(Cases, FileReadAccess,
                         ::testing::Values(AccessCase{"Size", file_test::SizeFails(), kSizeFailed},
                                           AccessCase{"SeekStart", file_test::SeekFails(1), kSeekStartFailed},
                                           AccessCase{"ReadMagic", file_test::ReadFails(1), kReadMagicFailed},
                                           AccessCase{"ShortMagic", file_test::ReadShort(1), kReadMagicFailed},
                                           AccessCase{"ReadReserved", file_test::ReadFails(2), kReadReservedFailed},
                                           AccessCase{"ShortReserved", file_test::ReadShort(2), kReadReservedFailed},
                                           AccessCase{"SeekTrailer", file_test::SeekFails(2), kSeekIndexLengthFailed},
                                           AccessCase{"ReadTrailer", file_test::ReadFails(3), kReadIndexLengthFailed},
                                           AccessCase{"ShortTrailer", file_test::ReadShort(3), kReadIndexLengthFailed},
                                           AccessCase{"SeekIndex", file_test::SeekFails(3), kSeekIndexFailed},
                                           AccessCase{"ReadIndex", file_test::ReadFails(4), kReadIndexFailed},
                                           AccessCase{"ShortIndex", file_test::ReadShort(4), kReadIndexFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileReadTest, FilesThatCannotBeOpened) {
  FileRead reader;
  EXPECT_EQ(OpenAndWait(reader, PathOf("missing.tvn")).code, kOpenFailed);
  // A directory is refused at open, not at its first read.
  EXPECT_EQ(OpenAndWait(reader, dir_.Path()).code, kOpenFailed);  // a directory
  // IsEncrypted gives false for a file that cannot be opened, not an error.
  EXPECT_FALSE(FileRead::IsEncrypted(PathOf("missing.tvn")));
  EXPECT_FALSE(FileRead::IsEncrypted(dir_.Path()));
}

TEST_F(FileReadTest, FileOpenForWritingIsRefusedWhereTheKernelCanTell) {
  const std::string path = Write(OneFrame(FrameList::pcmu_frames));
  {
    // Where this kernel grants no read leases at all, the check cannot be made.
    const int probe = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    // Only tells whether the kernel grants leases here; the lease goes away with the descriptor
    // closed below.
    const bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
    ::close(probe);
    if (!leases) GTEST_SKIP() << "no read leases here: " << std::strerror(errno);
  }
  // A writer anywhere counts, this process included: the kernel does not tell them apart.
  const int writer = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  FileRead reader;
  // This process's own writer is enough to refuse the file, for both the reader and IsEncrypted.
  EXPECT_EQ(OpenAndWait(reader, path).code, kOpenFailed);
  EXPECT_FALSE(FileRead::IsEncrypted(path));
  ::close(writer);
  // Once the writer is closed the same file reads fine.
  EXPECT_EQ(OpenAndWait(reader, path).code, kReadOk);
  // The lease was let go: a writer opens without waiting for it to break.
  const int again = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(again, 0) << std::strerror(errno);
  if (again >= 0) ::close(again);
}

TEST_F(FileReadTest, IsEncryptedLooksAtMagicAndLengthOnly) {
  // Index length 999 cannot fit in 24 bytes, yet the file counts as encrypted: only the magic and
  // a size of at least 24 bytes are checked.
  EXPECT_TRUE(FileRead::IsEncrypted(WriteRaw(Header(kEncryptedIndexMagic, 24, 999))));
  // At 23 bytes the file is too short to count as encrypted, whatever its magic.
  EXPECT_FALSE(FileRead::IsEncrypted(WriteRaw(Header(kEncryptedIndexMagic, 23, 0))));
  EXPECT_FALSE(FileRead::IsEncrypted(WriteRaw(Header(kPlainIndexMagic, 24, 0))));
}

TEST_F(FileReadTest, ReadAtBoundsAreThoseOfTheWholeFile) {
  const std::string path = Write(OneFrame(FrameList::pcmu_frames));
  const std::uint64_t size = image_.bytes.size();
  FileRead reader;
  ASSERT_EQ(OpenAndWait(reader, path).code, kReadOk);
  std::vector<std::uint8_t> buffer(size);
  // ReadAt offsets count from byte 16, after magic and reserved field, so an S-byte file allows
  // offset + count up to S - 16: a zero-length read at S - 16 passes, one at S - 15 does not.
  EXPECT_EQ(reader.ReadAt(size - 16, 0, buffer.data()), kReadAtOk);
  EXPECT_EQ(reader.ReadAt(size - 15, 0, buffer.data()), kReadAtOutOfRange);
  EXPECT_EQ(reader.ReadAt(0, size - 16, buffer.data()), kReadAtOk);  // region, index block and trailer
  EXPECT_EQ(0, std::memcmp(buffer.data(), image_.bytes.data() + 16, size - 16));
  EXPECT_EQ(reader.ReadAt(1, size - 16, buffer.data()), kReadAtOutOfRange);
  // Offsets and counts near 2^64 are refused rather than wrapping past the bound.
  EXPECT_EQ(reader.ReadAt(~0ull, 1, buffer.data()), kReadAtOutOfRange);
  EXPECT_EQ(reader.ReadAt(1, ~0ull, buffer.data()), kReadAtOutOfRange);

  FileRead empty;
  EXPECT_EQ(empty.ReadAt(0, 0, buffer.data()), kReadAtOutOfRange);  // nothing opened: size 0
}

TEST_F(FileReadTest, PayloadsOfALargeFileReadBackInAnyOrder) {
  // Larger than the file layer's read-ahead window, with frame gaps, so frames straddle its edges.
  FileSpec spec = OneFrame(FrameList::h264_frames);
  spec.frame_gap = 7;
  auto& track = (*spec.devices)[0].recordings->at(0).Tracks(TrackList::video_tracks)[0];
  track.frames.clear();
  track.generated_count = 3000;
  track.generate = [](std::uint64_t i, FrameSpec& f) {
    f.list = FrameList::h264_frames;
    // Times count down as i counts up, so the model's ascending time order reverses the file's
    // order.
    f.time = 3000 - i;  // reversed, so the model's order is the opposite of the file's
    f.payload.assign(100 + i % 300, static_cast<std::uint8_t>(i));
  };
  FileRead reader;
  ASSERT_EQ(OpenAndWait(reader, Write(spec)).code, kReadOk);
  // More than twice the 256 KiB read-ahead window of the POSIX file layer, so reads cross window
  // edges.
  ASSERT_GT(image_.bytes.size(), 2u * 256 * 1024);
  const auto& frames = reader.devices_.begin()->recordings.begin()->video_tracks.begin()->frames;
  ASSERT_EQ(frames.size(), 3000u);
  for (std::size_t k = 0; k < frames.size(); k += 7) {
    // Recovers the generated index from the frame's time to find its expected offset and payload;
    // every seventh frame is checked.
    const std::uint64_t i = 3000 - frames[k]->time;
    EXPECT_EQ(frames[k]->offset, image_.frames[i].payload_offset);
    EXPECT_EQ(Payload(reader, *frames[k]), std::vector<std::uint8_t>(100 + i % 300, static_cast<std::uint8_t>(i)));
  }
}

// ---- cancellation and reuse ----

TEST_F(FileReadTest, CloseDuringTheFrameWalkCancels) {
  FileSpec spec = OneFrame(FrameList::h264_frames);
  auto& frames = (*spec.devices)[0].recordings->at(0).Tracks(TrackList::video_tracks)[0].frames;
  frames.assign(3, frames[0]);
  const std::string path = Write(spec);

  std::promise<void> reached;
  std::shared_future<void> release_signal;
  std::promise<void> release;
  release_signal = release.get_future().share();
  Faults faults;
  faults.on_read = [&reached, release_signal](int n) {
    // Read 5 is the first frame's read; the walk waits inside it until release is set.
    if (n == 5) {  // first frame read: hold the walk here
      reached.set_value();
      release_signal.wait();
    }
  };
  FileRead reader(FaultyOpener(faults));
  file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
  std::future<int> result = reader.Open("", path, false, progress);
  reached.get_future().wait();

  std::atomic<bool> closing{false};
  std::thread closer([&] {
    closing = true;
    reader.Close();
  });
  while (!closing) std::this_thread::yield();
  // Close clears the running flag before it joins; once it has, let the walk go on to its next
  // entry, where it must stop.
  while (file::FileReadTestAccess::Running(reader)) std::this_thread::yield();
  release.set_value();
  closer.join();
  EXPECT_EQ(result.get(), kCancelled);
  // A cancelled read leaves no devices behind, not a partial model.
  EXPECT_TRUE(reader.devices_.empty());
  EXPECT_FLOAT_EQ(progress->load(), 2.0f / 3.0f);  // keeps its last value

  // The reader can be opened again after a cancelled read.
  FileRead again;
  EXPECT_EQ(OpenAndWait(again, path).code, kReadOk);
  // The second Open on the same reader closes the first, so the model is rebuilt, not added to:
  // still one device.
  EXPECT_EQ(OpenAndWait(again, path).code, kReadOk);  // a second Open closes the first
  EXPECT_EQ(again.devices_.size(), 1u);
  // Reopening by the reader's own Path(), which the implied Close empties.
  EXPECT_EQ(OpenAndWait(again, again.Path()).code, kReadOk);
  EXPECT_EQ(again.Path(), path);
  EXPECT_EQ(again.devices_.size(), 1u);
}

// A read larger than a piece (a frame buffer, the index block) stops at the next piece once closed.
TEST_F(FileReadTest, CloseDuringALargeReadStopsAtTheNextPiece) {
  const std::uint64_t piece = kReadPieceSize;
  FileSpec large_frame = OneFrame(FrameList::h264_frames, [&](FrameSpec& f) { f.payload.assign(2 * piece, 1); });
  FileSpec large_index = OneFrame(FrameList::h264_frames);
  auto& track = (*large_index.devices)[0].recordings->at(0).Tracks(TrackList::video_tracks)[0];
  track.generated_count = 200000;  // about 5 MiB of index
  track.generate = [](std::uint64_t i, FrameSpec& f) {
    f.list = FrameList::h264_frames;
    f.time = i;
    f.payload.assign(8, 1);
  };
  struct Case {
    const char* name;
    FileSpec spec;
    int held_read;   // the first piece: read 5 is the first frame's, read 4 the index block's
    float progress;  // 0 while the index is read: the frames' walk has not begun
  };
  // The index block case is held at read 4, before any frame is read, so progress is still 0; the
  // frame case is held at read 5 with progress at 1, its only counted entry.
  const Case cases[] = {{"frame buffer", large_frame, 5, 1.0f}, {"index block", large_index, 4, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.spec);
    // The held read must span more than one piece, or there would be no next piece at which to
    // stop.
    ASSERT_GT(c.held_read == 5 ? image_.region_size : image_.index_block_size, piece);
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> last_read{0};
    Faults faults;
    faults.on_read = [&, released](int n) {
      last_read = n;
      if (n == c.held_read) {
        reached.set_value();
        released.wait();
      }
    };
    FileRead reader(FaultyOpener(faults));
    file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
    std::future<int> result = reader.Open("", path, false, progress);
    reached.get_future().wait();
    std::thread closer([&] { reader.Close(); });
    while (file::FileReadTestAccess::Running(reader)) std::this_thread::yield();
    release.set_value();
    closer.join();
    EXPECT_EQ(result.get(), kCancelled);
    // No read follows the held one: the reader stopped at the next piece boundary instead of
    // finishing the read.
    EXPECT_EQ(last_read.load(), c.held_read);  // no piece after the one under way
    EXPECT_EQ(progress->load(), c.progress);
  }
}

TEST_F(FileReadTest, DestroyingAReaderWhileItWorksIsSafe) {
  FileSpec spec = OneFrame(FrameList::h264_frames);
  auto& frames = (*spec.devices)[0].recordings->at(0).Tracks(TrackList::video_tracks)[0].frames;
  frames.assign(2000, frames[0]);
  const std::string path = Write(spec);
  std::future<int> result;
  file::Progress progress = std::make_shared<std::atomic<float>>(0.0f);
  {
    FileRead reader;
    result = reader.Open("", path, false, progress);
  }
  const int code = result.get();
  // Either result can come, depending on whether the walk of 2000 entries finishes before the
  // destructor's Close stops it.
  EXPECT_TRUE(code == kReadOk || code == kCancelled) << code;
}

}  // namespace
}  // namespace file
