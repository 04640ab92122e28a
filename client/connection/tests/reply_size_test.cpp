// What one reply makes the client hold, in bytes counted by a replaced operator new: a reply whose list
// names one ordinary table thousands of times (every element the same offset, which verification
// allows) fails its request with code 4 instead of decoding into a copy per element, the connection
// goes on, and an ordinary reply of many distinct elements still decodes. The shapes whose cost grows
// with a product of two of their sizes (a shared table or list verified once per name, a compressed body
// that inflates a thousandfold, a reply that no request awaits) are rows of one table, each at two sizes,
// the larger four times the smaller: both stay within their bound in memory, and the larger costs at most
// kMaxGrowthFor4x times the smaller's time. The replies come from a plain loopback peer of the test's own.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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
#include "recording_generated.h"
#include "responses_generated.h"
#include "state_generated.h"
#include "testing/connected_client.hpp"
#include "testing/failing_new.hpp"
#include "testing/growth_check.hpp"
#include "testing/raw_peer.hpp"
#include "testing/repeated_bodies.hpp"

namespace tavorin::client {
namespace {

using testing_support::Finished;
using testing_support::FrameBytes;
using testing_support::LongTextReceiverAdded;
using testing_support::LongTextReceivers;
using testing_support::ReadBytes;
using testing_support::SharedParameterList;
using testing_support::SharedReceiver;
using testing_support::SharedSourceTrack;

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

// zlib's format, as the server compresses a body.
std::string Compressed(const std::string& body) {
  uLongf size = compressBound(body.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.data()), body.size(),
                Z_BEST_COMPRESSION) != Z_OK) {
    ADD_FAILURE() << "compress2";
  }
  out.resize(size);
  return out;
}

// What a reply of `body_bytes` may make the client hold: ten times its size and the budget's base.
std::size_t Bound(std::size_t body_bytes) { return 10 * body_bytes + kDecodedBytesBase; }
// What a frame whose body arrived compressed in `received` bytes may make the client hold.
std::size_t CompressedBound(std::size_t received) { return 10 * received + 100'000'000; }

// One answer of the peer: frames sent first (unasked), then the reply to the request, with the request's
// own sequence number.
struct Answer {
  std::string before;
  std::uint16_t type;
  std::string body;
  bool compressed = false;
};

class ReplySize : public testing_support::ConnectedClientTest<> {
 protected:
  ReplySize() : ConnectedClientTest("ReplySize") {}
  ~ReplySize() override {
    Stop();  // ends a chosen peer's connection
    done_.set_value();
    peer_.reset();
  }

  // A client connected to a peer that answers its first two requests with a reply of `first_type`
  // carrying `first`, then one of `second_type` carrying `second`.
  void Serve(std::uint16_t first_type, const std::string& first, std::uint16_t second_type, const std::string& second) {
    peer_ = std::make_unique<testing_support::RawPeer>([=, this](boost::asio::ip::tcp::socket& socket) {
      Reply(socket, first_type, 1, first);
      Reply(socket, second_type, 2, second);
      done_.get_future().wait();
    });
    ASSERT_EQ(NewClient(), Error());
    ASSERT_FALSE(ConnectTo(peer_->Port(), "127.0.0.1", false));
  }

  // A client connected to a peer that answers each request with `answers[Choose(i)]`, chosen before the
  // request, until the client closes the connection. The frames are made before any request and written
  // as they are, with the request's sequence number: a reply's time is the client's, not the peer's.
  void ServeChosen(const std::vector<Answer>& answers) {
    struct Frame {
      std::string before;
      std::array<std::uint8_t, MessageHeader::kSize> header;
      std::string body;
    };
    std::vector<Frame> frames;
    for (const Answer& answer : answers) {
      frames.push_back(
          {answer.before,
           MessageHeader(static_cast<std::uint32_t>(answer.body.size()), false, answer.compressed, answer.type, 0)
               .Serialize(),
           answer.body});
    }
    peer_ = std::make_unique<testing_support::RawPeer>([frames = std::move(frames), this](auto& socket) {
      boost::system::error_code error;
      std::array<std::uint8_t, MessageHeader::kSize> request;
      std::string request_body;
      for (;;) {
        boost::asio::read(socket, boost::asio::buffer(request), error);
        if (error) return;  // the client closed the connection
        request_body.resize(boost::endian::load_little_u32(request.data()));
        boost::asio::read(socket, boost::asio::buffer(request_body), error);
        if (error) return;
        const Frame& frame = frames[chosen_.load()];
        auto header = frame.header;
        std::copy_n(request.begin() + 10, 2, header.begin() + 10);  // the request's sequence number
        const std::array<boost::asio::const_buffer, 3> buffers = {
            boost::asio::buffer(frame.before), boost::asio::buffer(header), boost::asio::buffer(frame.body)};
        boost::asio::write(socket, buffers, error);
        if (error) return;
      }
    });
    ASSERT_EQ(NewClient(), Error());
    ASSERT_FALSE(ConnectTo(peer_->Port(), "127.0.0.1", false));
  }
  void Choose(std::size_t answer) { chosen_ = answer; }

  // Releases the client, which ends the peer's connection and so the peer, for the next ServeChosen.
  void EndPeer() {
    Stop();
    peer_.reset();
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
  static void Reply(boost::asio::ip::tcp::socket& socket, std::uint16_t type, std::uint16_t sequence,
                    const std::string& body) {
    const std::string header = ReadBytes(socket, 12);
    ReadBytes(socket, boost::endian::load_little_u32(reinterpret_cast<const unsigned char*>(header.data())));
    boost::asio::write(socket, boost::asio::buffer(FrameBytes(type, sequence, body)));
  }

  std::promise<void> done_;
  std::atomic<std::size_t> chosen_{0};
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

// A shape at one size: the answer to its request, and what that answer may make the client hold.
struct Sized {
  Answer answer;
  std::size_t bound;
};

// One row: the shape at a size, the request it answers and the start of the request's expected error
// text (empty: the request succeeds).
struct ShapeRow {
  const char* name;
  std::function<Sized(std::size_t)> shape;
  std::size_t size;  // the smaller size; the larger is four times it
  std::function<Error(Client&)> request;
  const char* failure;
};

Error ReceiversRequest(Client& client) { return testing_support::Get(client.GetReceivers()).error; }
Error RecordingsRequest(Client& client) { return testing_support::Get(client.GetRecordings()).error; }

Sized Plain(std::uint16_t type, std::string body) {
  const std::size_t bound = Bound(body.size());
  return {{"", type, std::move(body)}, bound};
}

// A compressed GETRECEIVERS reply.
Sized CompressedReply(std::string body) {
  std::string packed = Compressed(body);
  const std::size_t bound = CompressedBound(packed.size());
  return {{"", 24, std::move(packed), true}, bound};
}

// An unasked frame before an ordinary one-recording reply. A reply that no request awaits is only read:
// it costs the read buffer, never a copy or a decoding (which would hold about three times its size more).
Sized AfterUnasked(std::string unasked, bool compressed) {
  const std::string reply = testing_support::RecordingsReplyBody(testing_support::SampleRecordings(1));
  const std::size_t received = unasked.size() + reply.size();
  return {{std::move(unasked), 25, reply}, compressed ? CompressedBound(received) : 3 * received + (1u << 20)};
}

// Every body grows linearly with its size argument.
const ShapeRow kShapes[] = {
    {"shared receiver (N x M texts)", [](std::size_t k) { return Plain(24, SharedReceiver(k)); }, 3000,
     &ReceiversRequest, "GetReceiversResponse verification visits more than "},
    {"shared parameter list", [](std::size_t k) { return Plain(24, SharedParameterList(k)); }, 1500, &ReceiversRequest,
     "GetReceiversResponse verification visits more than "},
    {"shared source track three tables deep", [](std::size_t k) { return Plain(25, SharedSourceTrack(k)); }, 3000,
     &RecordingsRequest, "GetRecordingsResponse verification visits more than "},
    {"compressed reply", [](std::size_t k) { return CompressedReply(LongTextReceivers(k)); }, 4 << 20,
     &ReceiversRequest, "GetReceiversResponse decodes to more than "},
    {"compressed pushed message",
     [](std::size_t k) {
       return AfterUnasked(FrameBytes(8019, 0, Compressed(LongTextReceiverAdded(k)), false, true), true);
     },
     4 << 20, &RecordingsRequest, ""},
    {"reply that no request awaits",
     [](std::size_t k) {
       return AfterUnasked(
           FrameBytes(25, 65535, testing_support::RecordingsReplyBody(testing_support::SampleRecordings(k))), false);
     },
     1000, &RecordingsRequest, ""},
};

TEST_F(ReplySize, EveryShapeStaysWithinItsBoundAndGrowsLinearly) {
  for (const ShapeRow& row : kShapes) {
    SCOPED_TRACE(row.name);
    const Sized sizes[] = {row.shape(row.size), row.shape(4 * row.size)};
    const Answer ordinary = {"", 25, testing_support::RecordingsReplyBody(testing_support::SampleRecordings(3))};
    ServeChosen({sizes[0].answer, sizes[1].answer, ordinary});
    if (HasFatalFailure()) return;
    const auto request = [&](std::size_t size) {
      Choose(size);
      return row.request(*client_);
    };
    // Each size once with its memory counted, an ordinary reply (the connection goes on), then both sizes
    // for the growth check.
    for (std::size_t size : {0, 1}) {
      std::optional<Error> error;
      EXPECT_LE(PeakOf([&] { error.emplace(request(size)); }), sizes[size].bound);
      EXPECT_EQ(error->text.rfind(row.failure, 0), 0u) << error->text;
      EXPECT_EQ(error->code, *row.failure != '\0' ? kErrorInvalidBody : 0) << error->text;
    }
    Choose(2);
    const auto listed = testing_support::Get(client_->GetRecordings());
    EXPECT_EQ(listed.error, Error());
    EXPECT_EQ(listed.recordings.size(), 3u);
    const auto growth = testing_support::MeasureGrowth([&] { request(0); }, [&] { request(1); });
    EXPECT_LE(growth.Ratio(), testing_support::kMaxGrowthFor4x)
        << growth.small_seconds << " s, then " << growth.large_seconds << " s, " << growth.repeats
        << " requests a sample";
    EndPeer();
  }
}

}  // namespace
}  // namespace tavorin::client
