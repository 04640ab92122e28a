// Request throughput of the server client over loopback TLS against the fake server, dispatching a
// large GetRecordings reply, and the ceiling of the same TLS link: an echo of the same byte volumes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "client/client.hpp"
#include "client/message_header.hpp"
#include "testing/capture_stdout.hpp"
#include "testing/fake_server.hpp"
#include "testing/quiet_client.hpp"

namespace {

using namespace tavorin::client;
using testing_support::FakeServer;
using testing_support::FakeServerConfig;

const testing_support::TestPki& Pki() { return testing_support::SharedTestPki(); }

class BenchClient : public testing_support::QuietClient {
 public:
  explicit BenchClient(boost::asio::io_context& io) : QuietClient(io, nullptr) {}
  using Client::HandleMessage;
};

// A server, an io context with two threads and a connected client.
struct Link {
  explicit Link(FakeServerConfig config) : work(io.get_executor()) {
    config.certFile = Pki().certFile;
    config.keyFile = Pki().keyFile;
    server = std::make_unique<FakeServer>(std::move(config));
    if (!server->Start().empty()) std::abort();
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    client = std::make_shared<BenchClient>(io);
    TlsSettings tls;
    tls.trustFile = Pki().caFile;
    client->ConfigureTls(tls);
    std::promise<boost::system::error_code> done;
    client->Connect(sock::ProxyParams(), "127.0.0.1", server->Port(), true,
                    [&done](const boost::system::error_code& error) { done.set_value(error); });
    if (done.get_future().get()) std::abort();
  }
  ~Link() {
    client->Destroy();
    std::weak_ptr<BenchClient> weak = client;
    client.reset();
    while (!weak.expired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->Stop();
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
  }
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::vector<std::thread> threads;
  std::unique_ptr<FakeServer> server;
  std::shared_ptr<BenchClient> client;
};

void BM_GetFilesInFlight(benchmark::State& state) {
  const auto in_flight = static_cast<int>(state.range(0));
  FakeServerConfig config;
  config.files = testing_support::SampleFiles();
  Link link(config);
  const auto reply_size = MessageHeader::kSize + testing_support::FilesReplyBody(config.files).size();
  for (auto _ : state) {
    std::atomic<int> left{in_flight};
    std::promise<void> all;
    for (int i = 0; i < in_flight; ++i) {
      link.client->GetFiles([&](std::chrono::nanoseconds, const GETFILESRESPONSE& r) {
        if (r.files.size() != 3) std::abort();
        if (--left == 0) all.set_value();
      });
    }
    all.get_future().wait();
  }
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
    const auto response = link.client->GetRecordings().get();
    if (response.recordings.size() != config.recordings.size()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (12 + reply_size)));
  state.counters["reply_bytes"] = static_cast<double>(reply_size);
}
BENCHMARK(BM_GetRecordingsOverTls)->Arg(100)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The dispatcher alone: verification and conversion of a large reply read from memory, and its
// delivery (posted, then drained on this thread).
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
  boost::asio::io_context io;
  boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
  context.load_verify_file(Pki().caFile);
  context.set_verify_mode(boost::asio::ssl::verify_peer);
  boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(io, context);
  stream.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server.Port()});
  stream.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
  stream.handshake(boost::asio::ssl::stream_base::client);
  const std::string upgrade = "GET /tavorin HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: tavorin\r\n\r\n";
  boost::asio::write(stream, boost::asio::buffer(upgrade));
  boost::asio::streambuf reply;
  const auto header = boost::asio::read_until(stream, reply, "\r\n\r\n");
  reply.consume(header);
  std::string out(bytes, 'x');
  std::string in(bytes, '\0');
  for (auto _ : state) {
    boost::asio::write(stream, boost::asio::buffer(out));
    boost::asio::read(stream, boost::asio::buffer(in));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  boost::system::error_code ignored;
  stream.next_layer().close(ignored);
  server.Stop();
}
// The volumes of the benchmarks above: 1, 64 and 1024 GetFiles exchanges, and the reply of 100 and
// 2000 recordings.
BENCHMARK(BM_TlsEchoCeiling)
    ->Arg(12 + 12 + 180)
    ->Arg(64 * (12 + 12 + 180))
    ->Arg(1024 * (12 + 12 + 180))
    ->Arg(100 * 1500)
    ->Arg(2000 * 1500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
