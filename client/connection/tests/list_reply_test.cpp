// The recordings reply is verified and read in one pass, element by element. Whatever the body holds,
// the outcome must be the one of verifying it whole first and reading it after: these tests corrupt
// every byte of a reply in turn and compare the dispatcher's result with that reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "client/connection/quiet_client.hpp"
#include "client/model/convert.hpp"
#include "client/model/records.hpp"
#include "client/model/verify_body.hpp"
#include "responses_generated.h"
#include "testing/fake_server.hpp"

namespace tavorin::client {
namespace {

class DirectClient : public QuietClient {
 public:
  explicit DirectClient(boost::asio::io_context& io) : QuietClient(io, nullptr) {}

  // The reply to a GetRecordings request as the receive loop would hand it over (8-byte aligned).
  GETRECORDINGSRESPONSE Reply(const std::string& body) {
    std::vector<std::uint64_t> aligned(body.size() / 8 + 1);
    std::memcpy(aligned.data(), body.data(), body.size());
    const auto sequence = Registries().NextSequence();
    auto future = Registries().registryGetRecordings_.AddFuture(sequence);
    HandleMessage(false, false, 25, sequence, reinterpret_cast<const std::uint8_t*>(aligned.data()), body.size());
    return future.get();
  }
};

// Verify the whole body, then read it: the order of failures the one-pass decoder must keep.
GETRECORDINGSRESPONSE Reference(const std::string& body) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
  if (!VerifyBody<schema::GetRecordingsResponse>(bytes, body.size())) {
    return GETRECORDINGSRESPONSE(Error(kErrorInvalidBody, "GetRecordingsResponse verification failed"));
  }
  const auto* list = flatbuffers::GetRoot<schema::GetRecordingsResponse>(bytes)->recordings();
  if (list == nullptr)
    return GETRECORDINGSRESPONSE(Error(kErrorMissingField, "GetRecordingsResponse missing Recordings"));
  std::vector<Recording> out;
  if (Error e = ConvertRecordings(*list, out); e.code != 0) return GETRECORDINGSRESPONSE(e);
  return GETRECORDINGSRESPONSE(std::move(out));
}

// A sound reply, and one whose first recording lacks every required field: a fault in a later element
// must still be reported as a verification failure, not as the missing field met first.
std::string Body(bool incomplete_first) {
  flatbuffers::FlatBufferBuilder fbb;
  std::vector<flatbuffers::Offset<schema::Recording>> list;
  if (incomplete_first) {
    schema::RecordingBuilder bare(fbb);
    bare.add_token(7);
    list.push_back(bare.Finish());
  }
  for (const auto& r : testing_support::SampleRecordings(2)) list.push_back(BuildRecord(fbb, r));
  fbb.Finish(schema::CreateGetRecordingsResponse(fbb, fbb.CreateVector(list)));
  return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

TEST(ListReplyTest, EveryCorruptedByteGivesTheOutcomeOfVerifyingFirst) {
  boost::asio::io_context io;
  auto client = std::make_shared<DirectClient>(io);
  for (const bool incomplete_first : {false, true}) {
    const std::string sound = Body(incomplete_first);
    const auto expected = Reference(sound);
    ASSERT_EQ(client->Reply(sound).error, expected.error);
    EXPECT_EQ(expected.error.code, incomplete_first ? kErrorInvalidBody : 0);
    int verification_failures = 0;
    for (std::size_t at = 0; at < sound.size(); ++at) {
      for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::string body = sound;
        body[at] = static_cast<char>(body[at] ^ flip);
        const auto want = Reference(body);
        const auto got = client->Reply(body);
        ASSERT_EQ(got.error, want.error) << "byte " << at << " ^ " << int{flip}
                                         << (incomplete_first ? " (incomplete first)" : "");
        ASSERT_EQ(got.recordings, want.recordings) << "byte " << at << " ^ " << int{flip};
        verification_failures += want.error.text == "GetRecordingsResponse verification failed";
      }
    }
    EXPECT_GT(verification_failures, 0) << "the corruptions reach the verifier";
  }
}

TEST(ListReplyTest, ShortAndAbsentBodiesFailVerification) {
  boost::asio::io_context io;
  auto client = std::make_shared<DirectClient>(io);
  const std::string sound = Body(false);
  for (const std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{11}, sound.size() / 2}) {
    EXPECT_EQ(client->Reply(sound.substr(0, size)).error,
              Error(kErrorInvalidBody, "GetRecordingsResponse verification failed"))
        << size;
  }
}

}  // namespace
}  // namespace tavorin::client
