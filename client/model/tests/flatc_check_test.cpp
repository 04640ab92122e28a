// A second decoder for our bodies: bodies written from JSON by flatc itself are read by our code, and
// bodies from our builders are decoded by flatc. Both sides use the same .fbs files, so a field id that
// the .fbs gets wrong passes here; what this catches is a builder or reader that strays from the schema.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "client/connection/error_response.hpp"
#include "client/model/convert.hpp"
#include "client/model/records.hpp"
#include "client/model/verify_body.hpp"
#include "requests_generated.h"
#include "responses_generated.h"
#include "testing/flatc_bodies.hpp"

namespace tavorin::client {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixture giving each test its own temporary directory, where flatc writes its outputs and log;
// the helpers move bodies between our builders and readers and the flatc tool.
class FlatcCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters inside the string's own buffer, so dir_ is taken from
    // pattern only after the call; a null result stops the test before any flatc run.
    std::string pattern = (fs::temp_directory_path() / "tavorin-flatc-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removes the directory together with every file flatc left in it.
  void TearDown() override { fs::remove_all(dir_); }

  // Wraps the path in single quotes so spaces in temporary or source paths survive the shell.
  static std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

  int Flatc(const std::string& arguments) const {
    const fs::path client(TAVORIN_CLIENT_DIR);
    // The client directory is the include root for the .fbs files, flatc's outputs go to dir_, and
    // its output and errors go to flatc.log; callers expect the status 0 of a successful run.
    const std::string command = std::string(TAVORIN_FLATC) + " -I " + Quote(client) + " -o " + Quote(dir_) + " " +
                                arguments + " > " + Quote(dir_ / "flatc.log") + " 2>&1";
    return std::system(command.c_str());
  }

  // flatc -b: JSON under tests/data to a binary body.
  static Bytes FromJson(const std::string& rootType, const std::string& json) {
    // The JSON is read whole; FlatcBody reports any problem through error, which must stay empty.
    std::ifstream in(fs::path(TAVORIN_CLIENT_DIR) / "model" / "tests" / "data" / (json + ".json"));
    std::string error;
    const std::string body = testing_support::FlatcBody(
        rootType, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, error);
    EXPECT_EQ(error, "");
    return {body.begin(), body.end()};
  }

  // flatc --json: our body back to JSON text.
  std::string ToJson(const std::string& rootType, const std::string& schemaFile, const Bytes& body) {
    const fs::path client(TAVORIN_CLIENT_DIR);
    const fs::path bin = dir_ / "body.bin";
    // flatc reads the body from a file and names its JSON output after the input's stem, hence
    // body.json below.
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    // --raw-binary lets flatc read a body without a file identifier, --strict-json quotes field
    // names the way the tests' searches expect, and -- separates the schema from the binary.
    EXPECT_EQ(Flatc("--json --strict-json --raw-binary --root-type tavorin.schema." + rootType + " " +
                    Quote(client / "schema" / schemaFile) + " -- " + Quote(bin)),
              0);
    std::ifstream in(dir_ / "body.json");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Our body -> flatc JSON -> flatc binary: what flatc understood of it, written by flatc.
  Bytes ThroughFlatc(const std::string& rootType, const std::string& schemaFile, const Bytes& body) {
    // The body that comes back holds only what flatc decoded, laid out by flatc, so our reader
    // sees nothing of our builder's layout.
    const std::string json = ToJson(rootType, schemaFile, body);
    std::ofstream(dir_ / "again.json") << json;
    const fs::path client(TAVORIN_CLIENT_DIR);
    // -b writes again.bin next to the JSON, named after its stem, and Read takes it whole.
    EXPECT_EQ(Flatc("-b --root-type tavorin.schema." + rootType + " " + Quote(client / "schema" / schemaFile) + " " +
                    Quote(dir_ / "again.json")),
              0);
    return Read(dir_ / "again.bin");
  }

  template <class Native>
  Native RoundTrip(const std::string& rootType, const std::string& schemaFile, const Native& native) {
    // BuildRecord writes the native record as a table and Finish makes it the root.
    flatbuffers::FlatBufferBuilder b;
    b.Finish(BuildRecord(b, native));
    const Bytes body =
        ThroughFlatc(rootType, schemaFile, Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()));
    using Table = typename TableMap<Native>::Table;
    Native out;
    // Verification runs twice: once to report a failure with the root type, once to keep GetRoot
    // off an unverified buffer; on failure out stays default-constructed, so the caller's
    // comparison fails too.
    EXPECT_TRUE(VerifyBody<Table>(body.data(), body.size())) << rootType;
    if (VerifyBody<Table>(body.data(), body.size())) {
      // ReadRecord returns nullptr when it reads the table without a problem.
      EXPECT_EQ(ReadRecord(*flatbuffers::GetRoot<Table>(body.data()), out), nullptr) << rootType;
    }
    return out;
  }

  static Bytes Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(FlatcCheck, FilesFromFlatcReadByOurReader) {
  // This body comes from flatc alone, so verifying and reading it tests our reader against the
  // schema without our builder.
  const Bytes body = FromJson("GetFilesResponse", "get_files_response");
  ASSERT_TRUE(VerifyBody<schema::GetFilesResponse>(body.data(), body.size()));
  std::vector<File> files;
  ASSERT_EQ(ConvertFiles(*flatbuffers::GetRoot<schema::GetFilesResponse>(body.data())->files(), files), Error());
  ASSERT_EQ(files.size(), 2u);
  // The first token is 18446744073709551615, the largest 64-bit value, so any narrowing on the way
  // would show.
  EXPECT_EQ(files[0], (File{18446744073709551615ULL, "/mnt/storage", "/data/storage-1.tvn", 16, 1048576, true, 1, 1}));
  EXPECT_EQ(files[1], (File{2, "", "/data/storage-2.tvn", 0, 0, false, 7, 0}));
}

TEST_F(FlatcCheck, RecordingsFromFlatcReadByOurReader) {
  const Bytes body = FromJson("GetRecordingsResponse", "get_recordings_response");
  ASSERT_TRUE(VerifyBody<schema::GetRecordingsResponse>(body.data(), body.size()));
  std::vector<Recording> recordings;
  ASSERT_EQ(
      ConvertRecordings(*flatbuffers::GetRoot<schema::GetRecordingsResponse>(body.data())->recordings(), recordings),
      Error());
  ASSERT_EQ(recordings.size(), 1u);
  const Recording& r = recordings[0];
  EXPECT_EQ(r.token, 10u);
  EXPECT_EQ(r.name, "Front door");
  EXPECT_EQ(r.location, "Porch");
  EXPECT_EQ(r.retentiontime, 86400u);
  EXPECT_TRUE(r.adaptivestreaming);
  EXPECT_FALSE(r.relativelocation);
  EXPECT_EQ(r.orientation, 45.5);
  EXPECT_EQ(r.latitude, 51.5);
  EXPECT_EQ(r.longitude, -0.125);
  EXPECT_EQ(r.activejob, 20u);
  EXPECT_EQ(r.recordingtype, 2);
  EXPECT_EQ(r.vector1, (Float3{1.5F, 0.0F, 0.0F}));
  EXPECT_EQ(r.vector2, (Float3{0.0F, 0.0F, 2.5F}));
  const RecordingJob expected_job{
      20,
      "Main job",
      true,
      3,
      {RecordingJobSource{30, 1, 40, {RecordingJobSourceTrack{50, 1, {"b", "a"}, 1, "", {}}}}}};
  ASSERT_EQ(r.jobs.size(), 1u);
  EXPECT_EQ(r.jobs[0], expected_job);
  ASSERT_EQ(r.tracks.size(), 1u);
  RecordingTrack expected_track;
  expected_track.id = 1;
  expected_track.token = "video-1";
  expected_track.tracktype = 0;
  expected_track.description = "Main stream";
  expected_track.encrypt = true;
  expected_track.flushfrequency = 5;
  expected_track.recordonevent = true;
  expected_track.preeventtimerecordonevent = 10;
  expected_track.posteventtimerecordonevent = 20;
  // The largest 64-bit value appears again, this time inside a track's file list.
  expected_track.files = {7, 18446744073709551615ULL};
  expected_track.codecindices = {CodecIndex{1, 4, "profile=main", 1700000000}};
  expected_track.pairlist2 = {{3, 4}};
  EXPECT_EQ(r.tracks[0], expected_track);
  // pairlist1 takes no part in track equality, so the comparison above cannot see it and it is
  // checked on its own.
  ASSERT_EQ(r.tracks[0].pairlist1.size(), 1u);
  EXPECT_EQ(r.tracks[0].pairlist1[0], (Record16{1, 0, 0, 0, 0, 0, 0, 0, 2}));
}

TEST_F(FlatcCheck, ErrorBodyFromFlatc) {
  const Bytes body = FromJson("ErrorResponse", "error_response");
  // The body's own code 3 and text win over the fallback text "failed".
  EXPECT_EQ(ErrorFromErrorBody(body.data(), body.size(), "failed"), Error(3, "Invalid user name or password"));
}

TEST_F(FlatcCheck, OurRequestsDecodedByFlatc) {
  // One builder serves both requests; Clear resets it between them.
  flatbuffers::FlatBufferBuilder builder(1024);
  {
    // Strings are created before the request table starts, because a FlatBuffers builder cannot
    // create an object while a table is open.
    const auto path = builder.CreateString("/data/new.tvn");
    const auto mount = builder.CreateString("/mnt/new");
    // flatc leaves any field still at its default out of its JSON, so the searches below can tell
    // set fields from defaulted ones.
    builder.Finish(schema::CreateAddFileRequest(builder, mount, path, true, 0, 1048576, true, false, false));
  }
  const std::string add_file =
      ToJson("AddFileRequest", "requests.fbs",
             Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()));
  EXPECT_NE(add_file.find("\"mount_point\": \"/mnt/new\""), std::string::npos) << add_file;
  EXPECT_NE(add_file.find("\"path\": \"/data/new.tvn\""), std::string::npos) << add_file;
  EXPECT_NE(add_file.find("\"fill_disk\": true"), std::string::npos) << add_file;
  EXPECT_NE(add_file.find("\"chunk_size\": 1048576"), std::string::npos) << add_file;
  EXPECT_NE(add_file.find("\"automount\": true"), std::string::npos) << add_file;
  EXPECT_EQ(add_file.find("num_chunks"), std::string::npos) << "default left out: " << add_file;
  EXPECT_EQ(add_file.find("reserved"), std::string::npos) << add_file;

  builder.Clear();
  {
    const auto password = builder.CreateString("secret");
    const auto key = builder.CreateString("0123456789abcdef0123456789abcdef");
    const auto nonce = builder.CreateString("client-nonce");
    const auto user = builder.CreateString("admin");
    // As with num_chunks, caller_option must not appear, being left at its default.
    builder.Finish(schema::CreateAuthenticateRequest(builder, user, nonce, key, password, 0));
  }
  const std::string auth = ToJson("AuthenticateRequest", "requests.fbs",
                                  Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()));
  EXPECT_NE(auth.find("\"username\": \"admin\""), std::string::npos) << auth;
  EXPECT_NE(auth.find("\"client_nonce\": \"client-nonce\""), std::string::npos) << auth;
  EXPECT_NE(auth.find("\"key\": \"0123456789abcdef0123456789abcdef\""), std::string::npos) << auth;
  EXPECT_NE(auth.find("\"password\": \"secret\""), std::string::npos) << auth;
  EXPECT_EQ(auth.find("caller_option"), std::string::npos) << auth;
}

// Each record family once through flatc and back into our reader.
TEST_F(FlatcCheck, RecordsThroughFlatc) {
  // File, Receiver and LogMessage each come with their own schema file; RoundTrip must be given
  // the file that declares the root type.
  const File file{1, "/mnt/a", "/data/a.tvn", 16, 1048576, true, 2, 1};
  EXPECT_EQ(RoundTrip("File", "responses.fbs", file), file);
  const Receiver receiver{5, 2, "rtsp://camera/1", true, "", "b", {"x=1", "y=2"}, 7};
  EXPECT_EQ(RoundTrip("Receiver", "receiver.fbs", receiver), receiver);
  const LogMessage log{123, 4, "log text"};
  EXPECT_EQ(RoundTrip("LogMessage", "common.fbs", log), log);

  Recording recording;
  recording.token = 3;
  recording.text1 = "t1";
  recording.name = "Gate";
  recording.latitude = 1.5;
  recording.longitude = 2.5;
  recording.activejob = 4;
  recording.vector1 = {1.0F, 2.0F, 3.0F};
  RecordingTrack track;
  track.id = 2;
  // The largest 64-bit file id must survive flatc's JSON text form on the way back.
  track.files = {1, 0xFFFF'FFFF'FFFF'FFFFULL};
  track.pairlist1 = {Record16{9, 8, 7}};
  track.pairlist2 = {{1, 2}};
  track.codecindices = {CodecIndex{1, 4, "main", 5}};
  recording.tracks = {track};
  // The job nests a source and a source track with one-element string lists, so each nesting level
  // passes through flatc.
  recording.jobs = {RecordingJob{8, "job", true, 2, {RecordingJobSource{9, 1, 10, {{7, 3, {"a"}, 2, "e", {"b"}}}}}}};
  const Recording back = RoundTrip("Recording", "recording.fbs", recording);
  EXPECT_EQ(back, recording);
  ASSERT_EQ(back.tracks.size(), 1u);
  ASSERT_EQ(back.tracks[0].pairlist1.size(), 1u);
  EXPECT_EQ(back.tracks[0].pairlist1[0], (Record16{9, 8, 7})) << "an uncompared list, checked by hand";
}

}  // namespace
}  // namespace tavorin::client
