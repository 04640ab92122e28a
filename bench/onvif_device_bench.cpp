// The device client end to end on loopback: 1,000 GetDeviceInformation futures through the client
// thread (body, signal, SOAP envelope, transfer, reply parser, promise), next to the floor: libcurl's
// own multi loop posting the same envelopes to the same fake camera with the same concurrency limit.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "onvif/client_thread.hpp"
#include "onvif/device/device_client.hpp"
#include "testing/fake_camera.hpp"

namespace {

// Each iteration of both benchmarks completes this many requests.
constexpr int kRequests = 1000;
// Passed to the device client's Init and also used as the number of curl transfers kept open at
// once, so both paths run under the same limit.
constexpr int kConcurrent = 8;

const char* kReply =
    "<tds:GetDeviceInformationResponse><tds:Manufacturer>Fake</tds:Manufacturer><tds:Model>Cam</tds:Model>"
    "<tds:FirmwareVersion>1.0</tds:FirmwareVersion><tds:SerialNumber>42</tds:SerialNumber>"
    "<tds:HardwareId>h</tds:HardwareId></tds:GetDeviceInformationResponse>";

// Holds the fake camera with the same credentials the clients use; started records whether Start
// returned an empty error, and every request is answered with kReply.
struct Camera {
  Camera() {
    testing_support::FakeCamera::Options options;
    options.username = "admin";
    options.password = "secret";
    camera = std::make_unique<testing_support::FakeCamera>(options);
    started = camera->Start().empty();
    camera->SetHandler([](const testing_support::CameraRequest&) { return testing_support::FakeCamera::Soap(kReply); });
  }
  std::unique_ptr<testing_support::FakeCamera> camera;
  bool started = false;
};

void BM_DeviceInformationFutures(benchmark::State& state) {
  onvif::Init();
  Camera camera;
  if (!camera.started) return state.SkipWithError("fake camera did not start");
  onvif::ClientThread<onvif::device::DeviceClient> thread(std::make_shared<lockscope::Mutex>("bench::mutex_"));
  thread.Init(std::nullopt, sock::ProxyParams(), camera.camera->Url(), "admin", "secret", kConcurrent, false, false);
  int failures = 0;
  for (auto _ : state) {
    std::vector<std::future<onvif::device::GetDeviceInformationResponse>> futures;
    futures.reserve(kRequests);
    // All 1000 futures are created before any is waited on, so the client thread works through
    // them under its concurrency limit.
    for (int i = 0; i < kRequests; ++i) futures.push_back(thread.client_->GetDeviceInformationFuture());
    // A response counts as a failure when its message is non-empty; the count adds up over all
    // iterations.
    for (auto& future : futures) failures += !future.get().message.empty();
  }
  if (failures) state.SkipWithError("requests failed");
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRequests, benchmark::Counter::kIsRate);
  thread.Destroy();
  onvif::Destroy();
}
BENCHMARK(BM_DeviceInformationFutures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same envelope (with a WS-Security header) posted by a bare libcurl multi loop,
// the reply bodies collected but not parsed.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  // Appends size × count bytes to the string set by CURLOPT_WRITEDATA; returning the full count
  // tells libcurl every byte was taken.
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_CurlMultiFloor(benchmark::State& state) {
  onvif::Init();
  Camera camera;
  if (!camera.started) return state.SkipWithError("fake camera did not start");
  // The device client is used only to build the envelope, so curl posts the same bytes the client
  // would send.
  auto client = std::make_shared<onvif::device::DeviceClient>(std::make_shared<lockscope::Mutex>("bench::mutex_"));
  client->Init(std::nullopt, sock::ProxyParams(), camera.camera->Url(), "admin", "secret", 0, false, false);
  // Built once, outside the loop, and shared by every transfer.
  const std::string envelope =
      client->BuildEnvelope(true, false, "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation", {}, "",
                            onvif::device::DeviceClient::GetDeviceInformationBody());
  const std::string url = camera.camera->Url();
  curl_slist* headers = curl_slist_append(
      nullptr,
      "Content-Type: application/soap+xml; charset=utf-8; action=\"http://www.onvif.org/ver10/device/wsdl/"
      "GetDeviceInformation\"");
  // An empty "Expect:" stops libcurl from adding its own Expect header to the POST.
  headers = curl_slist_append(headers, "Expect:");
  // One multi handle serves every iteration; the easy handles are made and freed per request.
  CURLM* multi = curl_multi_init();
  int failures = 0;
  for (auto _ : state) {
    // Sized up front so the string pointers handed to CURLOPT_WRITEDATA stay valid; each transfer
    // writes into the string at its own start index.
    std::vector<std::string> bodies(kRequests);
    int started = 0;
    int finished = 0;
    auto start = [&] {
      CURL* easy = curl_easy_init();
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
      // CURLOPT_POSTFIELDS does not copy, so the envelope must outlive every transfer.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, envelope.c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[static_cast<std::size_t>(started)]);
      curl_multi_add_handle(multi, easy);
      ++started;
    };
    while (started < kConcurrent) start();
    while (finished < kRequests) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      // Drains the finished transfers; each one frees its handle and starts the next request,
      // keeping kConcurrent open until fewer than that remain.
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        failures += message->data.result != CURLE_OK;
        curl_multi_remove_handle(multi, message->easy_handle);
        curl_easy_cleanup(message->easy_handle);
        ++finished;
        if (started < kRequests) start();
      }
      // Waits up to 100 ms for socket activity, but not after the last transfer, so an iteration
      // ends as soon as its final reply arrives.
      if (finished < kRequests) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
  }
  if (failures) state.SkipWithError("requests failed");
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRequests, benchmark::Counter::kIsRate);
  // Runs after every easy handle is cleaned up, and the header list is freed only then, because
  // those handles pointed to it.
  curl_multi_cleanup(multi);
  curl_slist_free_all(headers);
  client->Destroy();
  onvif::Destroy();
}
BENCHMARK(BM_CurlMultiFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
