// The server client over loopback TLS against the honest floors of the same work, measured in the same
// run:
// - a blocking TLS peer answers every request frame with pre-built reply bytes; the floor of the
//   client's GetFiles and GetRecordings is a plain synchronous TLS client that sends the same request
//   frames to the same peer and reads the same replies (BM_RawExchange);
// - the floor of dispatching a 1,000-recording (4 tracks each) GetRecordings body is verifying it.
// Also kept: the fake server's figures and the echo ceiling of its TLS link.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "client/connection/client.hpp"
#include "client/connection/message_header.hpp"
#include "client/connection/quiet_client.hpp"
#include "client/model/verify_body.hpp"
#include "responses_generated.h"
#include "testing/capture_stdout.hpp"
#include "testing/client_loop.hpp"
#include "testing/fake_server.hpp"

namespace {

using namespace tavorin::client;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;

const testing_support::TestPki& Pki() { return testing_support::SharedTestPki(); }

class BenchClient : public QuietClient {
 public:
  explicit BenchClient(boost::asio::io_context& io) : QuietClient(io, nullptr) {}
  using Client::HandleMessage;
  using Client::Registries;
};

// ---- The pre-built-reply peer ----------------------------------------------------------------------

// A blocking TLS server on loopback for one connection at a time: after the upgrade it answers every
// complete request frame with the pre-built reply body of its message type (its sequence copied in),
// all the replies of one read in one write. Nothing is built or parsed beyond the 12-byte headers.
class PrebuiltPeer {
 public:
  explicit PrebuiltPeer(std::map<std::uint16_t, std::string> bodies)
      : bodies_(std::move(bodies)),
        tls_(boost::asio::ssl::context::tls_server),
        acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    tls_.use_certificate_chain_file(Pki().certFile);
    tls_.use_private_key_file(Pki().keyFile, boost::asio::ssl::context::pem);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PrebuiltPeer() {
    stop_ = true;
    boost::asio::ip::tcp::socket poke(io_);
    boost::system::error_code ignored;
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }
  // The whole reply frame of a message type.
  std::size_t FrameSize(std::uint16_t type) const { return MessageHeader::kSize + bodies_.at(type).size(); }

 private:
  void Serve() {
    while (!stop_) {
      boost::asio::ip::tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stop_) return;
      socket.set_option(boost::asio::ip::tcp::no_delay(true), error);
      boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> stream(socket, tls_);
      stream.handshake(boost::asio::ssl::stream_base::server, error);
      if (error) continue;
      boost::asio::streambuf in;
      const auto header = boost::asio::read_until(stream, in, "\r\n\r\n", error);
      if (error) continue;
      in.consume(header);
      const std::string upgraded = "HTTP/1.1 200 OK\r\nTavorinVersion: 1.0.0\r\n\r\n";
      boost::asio::write(stream, boost::asio::buffer(upgraded), error);
      std::string out;
      while (!error) {
        while (in.size() >= MessageHeader::kSize) {
          const auto* data = static_cast<const std::uint8_t*>(in.data().data());
          const auto request = MessageHeader::Parse(data);
          if (in.size() < MessageHeader::kSize + request.length) break;
          in.consume(MessageHeader::kSize + request.length);
          const std::string& body = bodies_.at(request.Type());
          const auto reply =
              MessageHeader(static_cast<std::uint32_t>(body.size()), false, false, request.Type(), request.sequence)
                  .Serialize();
          out.append(reinterpret_cast<const char*>(reply.data()), reply.size());
          out += body;
        }
        if (!out.empty()) {
          boost::asio::write(stream, boost::asio::buffer(out), error);
          out.clear();
        }
        if (!error) in.commit(stream.read_some(in.prepare(65536), error));
      }
    }
  }

  std::map<std::uint16_t, std::string> bodies_;
  boost::asio::io_context io_;
  boost::asio::ssl::context tls_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::map<std::uint16_t, std::string> PrebuiltBodies(std::size_t recordings) {
  return {{23, testing_support::FilesReplyBody(testing_support::SampleFiles())},
          {25, testing_support::RecordingsReplyBody(testing_support::SampleRecordings(recordings))}};
}

// A synchronous TLS connection to a loopback peer, upgraded; the peer's upgrade reply is read and
// nothing more (the peers here send nothing before they are asked).
struct RawTlsClient {
  explicit RawTlsClient(std::uint16_t port) : context(boost::asio::ssl::context::tls_client), stream(io, context) {
    context.load_verify_file(Pki().caFile);
    stream.set_verify_mode(boost::asio::ssl::verify_peer);
    stream.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
    stream.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
    stream.handshake(boost::asio::ssl::stream_base::client);
    const std::string upgrade = "GET /tavorin HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: tavorin\r\n\r\n";
    boost::asio::write(stream, boost::asio::buffer(upgrade));
    boost::asio::streambuf reply;
    boost::asio::read_until(stream, reply, "\r\n\r\n");
  }
  ~RawTlsClient() {
    boost::system::error_code ignored;
    stream.next_layer().close(ignored);
  }
  boost::asio::io_context io;
  boost::asio::ssl::context context;
  boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream;
};

// The floor: a plain synchronous TLS client. Per iteration it writes `range(0)` request frames of
// `type` in one write and reads their replies.
void RawExchange(benchmark::State& state, std::uint16_t type, std::size_t recordings) {
  const auto in_flight = static_cast<std::size_t>(state.range(0));
  PrebuiltPeer peer(PrebuiltBodies(recordings));
  RawTlsClient raw(peer.Port());
  auto& stream = raw.stream;
  std::string requests;
  for (std::size_t i = 0; i < in_flight; ++i) {
    const auto header = MessageHeader(0, false, false, type, static_cast<std::uint16_t>(i + 1)).Serialize();
    requests.append(reinterpret_cast<const char*>(header.data()), header.size());
  }
  const std::size_t reply_bytes = in_flight * peer.FrameSize(type);
  std::string in(reply_bytes, '\0');
  for (auto _ : state) {
    boost::asio::write(stream, boost::asio::buffer(requests));
    boost::asio::read(stream, boost::asio::buffer(in));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in_flight));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply_bytes));
}

void BM_RawExchangeGetFiles(benchmark::State& state) { RawExchange(state, 23, 1); }
BENCHMARK(BM_RawExchangeGetFiles)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One-way: one 12-byte request, then the 2,000-recording reply.
void BM_RawExchangeGetRecordings(benchmark::State& state) { RawExchange(state, 25, 2000); }
BENCHMARK(BM_RawExchangeGetRecordings)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A client connected over TLS to a loopback peer, on an io context with two threads.
struct ConnectedClient : testing_support::ClientLoop<BenchClient> {
  explicit ConnectedClient(std::uint16_t port) {
    if (MakeClient() != Error() || ConnectTo(port)) std::abort();
  }
};

// The client against the pre-built-reply peer.
struct PrebuiltLink {
  PrebuiltLink() : peer(PrebuiltBodies(2000)), connected(peer.Port()) {}
  PrebuiltPeer peer;
  ConnectedClient connected;
};

// `in_flight` GetFiles requests issued back to back; returns when every callback has run.
void GetFilesRound(Client& client, int in_flight) {
  std::atomic<int> left{in_flight};
  std::promise<void> all;
  for (int i = 0; i < in_flight; ++i) {
    client.GetFiles([&](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
      if (r.files.size() != 3) std::abort();
      if (--left == 0) all.set_value();
    });
  }
  all.get_future().wait();
}

void BM_ClientGetFiles(benchmark::State& state) {
  const auto in_flight = static_cast<int>(state.range(0));
  PrebuiltLink link;
  for (auto _ : state) GetFilesRound(link.connected.client(), in_flight);
  state.SetItemsProcessed(state.iterations() * in_flight);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in_flight * link.peer.FrameSize(23)));
}
BENCHMARK(BM_ClientGetFiles)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ClientGetRecordings(benchmark::State& state) {
  PrebuiltLink link;
  for (auto _ : state) {
    const auto response = link.connected.client().GetRecordings().get();
    if (response.recordings.size() != 2000) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * link.peer.FrameSize(25)));
}
BENCHMARK(BM_ClientGetRecordings)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Dispatch against verification ------------------------------------------------------------------

// 1,000 recordings with 4 tracks each, in an 8-byte aligned buffer.
const std::vector<std::uint64_t>& ThousandByFour(std::size_t& length) {
  static std::size_t size = 0;
  static const std::vector<std::uint64_t> aligned = [] {
    auto recordings = testing_support::SampleRecordings(1000);
    for (auto& r : recordings) {
      const auto two = r.tracks;
      r.tracks.insert(r.tracks.end(), two.begin(), two.end());
    }
    const std::string body = testing_support::RecordingsReplyBody(recordings);
    size = body.size();
    std::vector<std::uint64_t> out((body.size() + 7) / 8);
    std::memcpy(out.data(), body.data(), body.size());
    return out;
  }();
  length = size;
  return aligned;
}

void BM_VerifyThousandByFour(benchmark::State& state) {
  std::size_t length = 0;
  const auto* body = reinterpret_cast<const std::uint8_t*>(ThousandByFour(length).data());
  for (auto _ : state) {
    if (!VerifyBody<tavorin::schema::GetRecordingsResponse>(body, length)) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_VerifyThousandByFour)->Unit(benchmark::kMicrosecond);

// The frame dispatcher on the same body, up to the future that the reply completes.
void BM_DispatchThousandByFour(benchmark::State& state) {
  std::size_t length = 0;
  const auto* body = reinterpret_cast<const std::uint8_t*>(ThousandByFour(length).data());
  boost::asio::io_context io;
  auto client = std::make_shared<BenchClient>(io);
  auto& registries = client->Registries();
  for (auto _ : state) {
    const auto sequence = registries.NextSequence();
    auto future = registries.registryGetRecordings_.AddFuture(sequence);
    client->HandleMessage(false, false, 25, sequence, body, length);
    if (future.get().recordings.size() != 1000) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_DispatchThousandByFour)->Unit(benchmark::kMicrosecond);

// ---- The fake server ---------------------------------------------------------------------------------

// The fake server and a client connected to it.
struct Link {
  explicit Link(FakeServerConfig config) : server(Started(std::move(config))), connected(server->Port()) {}
  static std::unique_ptr<FakeServer> Started(FakeServerConfig config) {
    config.certFile = Pki().certFile;
    config.keyFile = Pki().keyFile;
    auto server = std::make_unique<FakeServer>(std::move(config));
    if (!server->Start().empty()) std::abort();
    return server;
  }
  std::unique_ptr<FakeServer> server;
  ConnectedClient connected;
};

void BM_GetFilesInFlight(benchmark::State& state) {
  const auto in_flight = static_cast<int>(state.range(0));
  FakeServerConfig config;
  config.files = testing_support::SampleFiles();
  Link link(config);
  const auto reply_size = MessageHeader::kSize + testing_support::FilesReplyBody(config.files).size();
  for (auto _ : state) GetFilesRound(link.connected.client(), in_flight);
  state.SetItemsProcessed(state.iterations() * in_flight);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in_flight * (12 + reply_size)));
}
BENCHMARK(BM_GetFilesInFlight)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_GetRecordingsOverTls(benchmark::State& state) {
  FakeServerConfig config;
  config.recordings = testing_support::SampleRecordings(static_cast<std::size_t>(state.range(0)));
  const auto reply_size = MessageHeader::kSize + testing_support::RecordingsReplyBody(config.recordings).size();
  Link link(config);
  for (auto _ : state) {
    const auto response = link.connected.client().GetRecordings().get();
    if (response.recordings.size() != config.recordings.size()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (12 + reply_size)));
  state.counters["reply_bytes"] = static_cast<double>(reply_size);
}
BENCHMARK(BM_GetRecordingsOverTls)->Arg(100)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The dispatcher alone: verification and conversion of a large reply read from memory (no request
// waits for it).
void BM_DispatchGetRecordings(benchmark::State& state) {
  const auto recordings = testing_support::SampleRecordings(static_cast<std::size_t>(state.range(0)));
  const std::string body = testing_support::RecordingsReplyBody(recordings);
  std::vector<std::uint64_t> aligned((body.size() + 7) / 8);
  std::memcpy(aligned.data(), body.data(), body.size());
  boost::asio::io_context io;
  auto client = std::make_shared<BenchClient>(io);
  for (auto _ : state) {
    client->HandleMessage(false, false, 25, 1, reinterpret_cast<const std::uint8_t*>(aligned.data()), body.size());
    io.poll();
    io.restart();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DispatchGetRecordings)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The ceiling: the same TLS link (fake server in echo mode after the upgrade), `bytes` written and
// read back per iteration.
void BM_TlsEchoCeiling(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  FakeServerConfig config;
  config.echo = true;
  config.certFile = Pki().certFile;
  config.keyFile = Pki().keyFile;
  FakeServer server(config);
  if (!server.Start().empty()) std::abort();
  auto raw = std::make_unique<RawTlsClient>(server.Port());
  auto& stream = raw->stream;
  std::string out(bytes, 'x');
  std::string in(bytes, '\0');
  for (auto _ : state) {
    boost::asio::write(stream, boost::asio::buffer(out));
    boost::asio::read(stream, boost::asio::buffer(in));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  raw.reset();
  server.Stop();
}
// The volumes of the benchmarks above: 1, 64 and 1024 GetFiles exchanges, and the reply of 100 and
// 2000 recordings.
BENCHMARK(BM_TlsEchoCeiling)
    ->Arg(12 + 12 + 180)
    ->Arg(std::int64_t{64} * (12 + 12 + 180))
    ->Arg(std::int64_t{1024} * (12 + 12 + 180))
    ->Arg(std::int64_t{100} * 1500)
    ->Arg(std::int64_t{2000} * 1500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
