// Reads recording files made without this project's C++ code: the buffers come from flatc's JSON
// compiler, the file is put together by a short python script and the encrypted index block comes from
// the openssl command line (see fixtures/make_fixture.py). The tools' paths come from the build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shellext/file/file_read.hpp"
#include "shellext/file/format.hpp"
#include "shellext/file/tests/reader_test_support.hpp"
#include "testing/capture_stdout.hpp"

namespace file {
namespace {

// Passphrase handed to the fixture script through the environment; the encrypted file is expected
// to open with it, and the test also checks that a different passphrase fails.
constexpr const char* kFixturePassphrase = "fixture pass phrase";

// The bool parameter picks the file: true reads encrypted.tvn and false reads plain.tvn. Both
// instances share the files built once in SetUpTestSuite.
class IndependentFixture : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    // Sixteen hex digits plus the terminating NUL need 17 bytes; the zero padding keeps the width
    // fixed, so a value of 0x1F would be written as 000000000000001F.
    char check[17];
    std::snprintf(check, sizeof check, "%016llX", static_cast<unsigned long long>(kIndexCheckValue));
    ::setenv("TAVORIN_FIXTURE_PASS", kFixturePassphrase, 1);
    // Every path is wrapped in single quotes so that a build path containing spaces still reaches
    // the script as one argument.
    const std::string command = std::string("'") + TAVORIN_PYTHON3 + "' '" + TAVORIN_FIXTURE_SCRIPT + "' --flatc '" +
                                TAVORIN_FLATC + "' --openssl '" + TAVORIN_OPENSSL + "' --schema '" +
                                TAVORIN_RECORDING_SCHEMA + "' --out '" + dir_->Path() + "' --check-value " + check;
    // The status is stored rather than asserted here, and each test checks it first, so a failing
    // script shows up as a test failure.
    status_ = std::system(command.c_str());
    ::unsetenv("TAVORIN_FIXTURE_PASS");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Static members are shared by both parameter instances and live from SetUpTestSuite until
  // TearDownTestSuite.
  static testing_support::TempDir* dir_;
  // Starts at -1 so that, if the script never ran, the check for zero in the test fails.
  static int status_;
};

testing_support::TempDir* IndependentFixture::dir_ = nullptr;
int IndependentFixture::status_ = -1;

// Reads a frame's payload from the file at the offset and size in its header. If the read fails,
// the vector stays zero-filled and the caller's comparison fails as well.
std::vector<std::uint8_t> PayloadOf(FileRead& reader, const FRAMEHEADER& h) {
  std::vector<std::uint8_t> out(h.size);
  EXPECT_EQ(reader.ReadAt(h.offset, h.size, out.data()), kReadAtOk);
  return out;
}

TEST_P(IndependentFixture, ReadsBack) {
  ASSERT_EQ(status_, 0) << "fixture script failed";
  const bool encrypted = GetParam();
  const std::string path = dir_->Path() + (encrypted ? "/encrypted.tvn" : "/plain.tvn");
  EXPECT_EQ(FileRead::IsEncrypted(path), encrypted);

  FileRead reader;
  // The same reader is opened first without a passphrase and then with a wrong one. The successful
  // open below therefore also shows that those failures leave the reader usable.
  if (encrypted) {
    EXPECT_EQ(file_test::OpenAndWait(reader, path).code, kPassphraseMissing);
    EXPECT_EQ(file_test::OpenAndWait(reader, path, "not it").code, kDecryptFailed);
  }
  ASSERT_EQ(file_test::OpenAndWait(reader, path, encrypted ? kFixturePassphrase : "").code, kReadOk);

  ASSERT_EQ(reader.devices_.size(), 1u);
  const DEVICE& device = *reader.devices_.begin();
  EXPECT_EQ(device.token, 7u);
  EXPECT_EQ(device.name, "Front door");
  EXPECT_EQ(device.address, "10.0.0.7");
  EXPECT_EQ(device.extra, "fixture");
  ASSERT_EQ(device.recordings.size(), 1u);
  const RECORDING& rec = *device.recordings.begin();
  EXPECT_EQ(rec.token, 3u);
  EXPECT_EQ(rec.name, "Main");
  EXPECT_EQ(rec.location, "Hall");

  ASSERT_EQ(rec.video_tracks.size(), 1u);
  const TRACK& video = *rec.video_tracks.begin();
  EXPECT_EQ(video.token, "video0");
  EXPECT_EQ(video.description, "camera");
  ASSERT_EQ(video.codecindices.size(), 1u);
  EXPECT_EQ(*video.codecindices.begin(), CODECINDEX(1, 3, "profile=high"));
  EXPECT_STREQ(CodecName(video.codecindices.begin()->codec), "H264");
  ASSERT_EQ(video.frames.size(), 2u);
  // A dynamic_cast to a reference throws if the frame is of another type, and gtest reports that
  // as a failure of this test.
  const auto& first = dynamic_cast<const H264FRAMEHEADER&>(*video.frames[0]);
  const auto& second = dynamic_cast<const H264FRAMEHEADER&>(*video.frames[1]);
  EXPECT_EQ(first.time, 1000u);
  EXPECT_FALSE(first.keyframe);
  EXPECT_EQ(first.extradata, (std::vector<std::uint8_t>{0xAA}));
  EXPECT_EQ(PayloadOf(reader, first), (std::vector<std::uint8_t>{5, 6}));
  EXPECT_EQ(second.time, 2000u);
  EXPECT_TRUE(second.keyframe);
  EXPECT_EQ(second.values, (std::vector<std::uint32_t>{9, 10}));
  EXPECT_EQ(PayloadOf(reader, second), (std::vector<std::uint8_t>{1, 2, 3, 4}));

  ASSERT_EQ(rec.audio_tracks.size(), 1u);
  const TRACK& audio = *rec.audio_tracks.begin();
  EXPECT_STREQ(CodecName(audio.codecindices.begin()->codec), "PCMU");
  ASSERT_EQ(audio.frames.size(), 1u);
  EXPECT_EQ(audio.frames[0]->GetType(), 7);
  EXPECT_EQ(PayloadOf(reader, *audio.frames[0]), (std::vector<std::uint8_t>{7, 7, 7}));

  ASSERT_EQ(rec.metadata_tracks.size(), 1u);
  // at(0) throws on an empty frame list instead of reading past the end.
  const auto& meta = dynamic_cast<const METADATAFRAMEHEADER&>(*rec.metadata_tracks.begin()->frames.at(0));
  EXPECT_EQ(meta.format, 1);
  EXPECT_EQ(meta.time, 42u);
  EXPECT_EQ(PayloadOf(reader, meta), (std::vector<std::uint8_t>{'<', 'a', '>'}));
}

// The name generator turns the parameter into readable test names ending in /Plain and /Encrypted.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, IndependentFixture, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

}  // namespace
}  // namespace file
