// What one reply makes the client hold, in bytes counted by a replaced operator new: a reply whose list
// names one ordinary table thousands of times (every element the same offset, which verification
// allows) fails its request with code 4 instead of decoding into a copy per element, the connection
// goes on, and an ordinary reply of many distinct elements still decodes. The replies come from a plain
// loopback peer of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <boost/asio/write.hpp>
#include <boost/endian/conversion.hpp>

#include "client/model/decode_budget.hpp"
#include "client/model/records.hpp"
#include "responses_generated.h"
#include "state_generated.h"
#include "testing/connected_client.hpp"
#include "testing/failing_new.hpp"
#include "testing/raw_peer.hpp"

namespace tavorin::client {
namespace {

using testing_support::FrameBytes;
using testing_support::ReadBytes;

std::string Finished(const flatbuffers::FlatBufferBuilder& b) {
  return {reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()};
}

// A GetRecordingsResponse whose list names one sample recording (two tracks, a job with a source and
// a source track) `times` times.
std::string RepeatedRecordings(std::size_t times) {
  flatbuffers::FlatBufferBuilder b;
  const auto one = BuildRecord(b, testing_support::SampleRecordings(1)[0]);
  b.Finish(schema::CreateGetRecordingsResponse(b, b.CreateVector(std::vector(times, one))));
  return Finished(b);
}

// A SubscribeResponse with its required parameters and lists, whose node-recordings list (field 58)
// names one node `times` times, and that node's recordings list names one sample recording `times` times:
// a body that grows with `times` names times * times recordings.
std::string RepeatedNodeRecordings(std::size_t times) {
  flatbuffers::FlatBufferBuilder b;
  const auto recording = BuildRecord(b, testing_support::SampleRecordings(1)[0]);
  const auto recordings = b.CreateVector(std::vector(times, recording));
  const auto node = schema::CreateSubscribeItem58(b, 58, 0, 0, 0, 0, recordings);
  const auto nodes = b.CreateVector(std::vector(times, node));
  const auto text = b.CreateString("");
  const auto texts = b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>());
  const auto none = b.CreateVector(std::vector<flatbuffers::Offset<void>>());
  schema::SubscribeResponseBuilder r(b);
  r.add_text_0(text);
  r.add_text_1(text);
  r.add_text_2(text);
  r.add_text_4(text);
  const schema::Version version(1, 2, 3);
  r.add_version(&version);
  r.add_text_list_8(texts);
  r.add_text_list_9(texts);
  r.add_onvif_users(none.o);
  r.add_groups(none.o);
  r.add_users(none.o);
  r.add_files(none.o);
  r.add_receivers(none.o);
  r.add_recordings(none.o);
  r.add_server_log_messages(none.o);
  r.add_items_58(nodes);
  b.Finish(r.Finish());
  return Finished(b);
}

// What a reply of `body_bytes` may make the client hold: ten times its size and the budget's base.
std::size_t Bound(std::size_t body_bytes) { return 10 * body_bytes + kDecodedBytesBase; }

class ReplySize : public testing_support::ConnectedClientTest<> {
 protected:
  ReplySize() : ConnectedClientTest("ReplySize") {}
  ~ReplySize() override {
    done_.set_value();
    peer_.reset();
  }

  // A client connected to a peer that answers its first two requests with a reply of `first_type`
  // carrying `first`, then one of `second_type` carrying `second`.
  void Serve(std::uint16_t first_type, const std::string& first, std::uint16_t second_type, const std::string& second) {
    peer_ = std::make_unique<testing_support::RawPeer>([=, this](boost::asio::ip::tcp::socket& socket) {
      Answer(socket, first_type, 1, first);
      Answer(socket, second_type, 2, second);
      done_.get_future().wait();
    });
    ASSERT_EQ(NewClient(), Error());
    ASSERT_FALSE(ConnectTo(peer_->Port(), "127.0.0.1", false));
  }

  // Runs `request` and returns the bytes it held at its peak beyond those live when it started.
  template <class Request>
  static std::size_t PeakOf(Request request) {
    failing_new::ResetPeak();
    const std::size_t before = failing_new::LiveBytes();
    request();
    return failing_new::PeakBytes() - before;
  }

 private:
  // A reply after its request, whose header and body are read first.
  static void Answer(boost::asio::ip::tcp::socket& socket, std::uint16_t type, std::uint16_t sequence,
                     const std::string& body) {
    const std::string header = ReadBytes(socket, 12);
    ReadBytes(socket, boost::endian::load_little_u32(reinterpret_cast<const unsigned char*>(header.data())));
    boost::asio::write(socket, boost::asio::buffer(FrameBytes(type, sequence, body)));
  }

  std::promise<void> done_;
  std::unique_ptr<testing_support::RawPeer> peer_;
};

TEST_F(ReplySize, RepeatedRecordingFailsWithinItsBoundAndTheConnectionGoesOn) {
  const std::string repeated = RepeatedRecordings(10000);
  const std::string ordinary = testing_support::RecordingsReplyBody(testing_support::SampleRecordings(200));
  Serve(25, repeated, 25, ordinary);

  std::optional<GETRECORDINGSRESPONSE> refused;
  EXPECT_LE(PeakOf([&] { refused.emplace(testing_support::Get(client_->GetRecordings())); }), Bound(repeated.size()));
  EXPECT_EQ(refused->error.code, 4);
  EXPECT_EQ(refused->error.text.rfind("GetRecordingsResponse decodes to more than ", 0), 0u) << refused->error.text;
  EXPECT_TRUE(refused->recordings.empty());

  std::optional<GETRECORDINGSRESPONSE> listed;
  EXPECT_LE(PeakOf([&] { listed.emplace(testing_support::Get(client_->GetRecordings())); }), Bound(ordinary.size()));
  EXPECT_EQ(listed->error, Error());
  ASSERT_EQ(listed->recordings.size(), 200u);
  EXPECT_EQ(listed->recordings[199].name, "Camera 200");
}

TEST_F(ReplySize, NestedRepeatsInTheStateFailWithinTheirBound) {
  const std::string repeated = RepeatedNodeRecordings(100);
  Serve(37, repeated, 25, testing_support::RecordingsReplyBody(testing_support::SampleRecordings(1)));

  std::optional<SUBSCRIBERESPONSE> refused;
  EXPECT_LE(PeakOf([&] { refused.emplace(testing_support::Get(client_->Subscribe(VersionTriple(1, 2, 3)))); }),
            Bound(repeated.size()));
  EXPECT_EQ(refused->error.code, 4);
  EXPECT_EQ(refused->error.text.rfind("SubscribeResponse decodes to more than ", 0), 0u) << refused->error.text;

  const auto listed = testing_support::Get(client_->GetRecordings());
  EXPECT_EQ(listed.error, Error());
  EXPECT_EQ(listed.recordings.size(), 1u);
}

}  // namespace
}  // namespace tavorin::client
