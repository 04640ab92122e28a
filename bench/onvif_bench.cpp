// The ONVIF client core on loopback: small SOAP requests through the core to the fake camera with a
// concurrency limit, and the reply handling (MTOM split and XML parse) of a 200 KiB reply.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "onvif/client.hpp"
#include "testing/fake_camera.hpp"

namespace {

// Counts the replies and the failures and ignores every argument; the request loop in
// BM_ThousandRequests runs until the two counts add up to the number of requests it sent.
class CountingClient : public onvif::Client {
 public:
  using onvif::Client::Client;
  void HandleResponse(std::int32_t, onvif::RequestHandle, const boost::asio::ip::address&, std::int64_t,
                      const pugi::xml_document&, const onvif::AttachmentMap&) override {
    ++responses;
  }
  void HandleError(std::int32_t, onvif::RequestHandle, const boost::asio::ip::address&, std::int64_t,
                   const std::string&) override {
    ++errors;
  }
  // Reset at the start of each iteration, so after the last one they hold only that iteration's
  // totals.
  int responses = 0;
  int errors = 0;
};

// onvif::Init comes before the camera and client are made, and onvif::Destroy comes after the
// client and camera are torn down at the end.
void BM_ThousandRequests(benchmark::State& state) {
  onvif::Init();
  testing_support::FakeCamera::Options options;
  options.username = "admin";
  options.password = "secret";
  testing_support::FakeCamera camera(options);
  if (!camera.Start().empty()) {
    state.SkipWithError("fake camera did not start");
    return;
  }
  camera.SetHandler([](const testing_support::CameraRequest&) {
    return testing_support::FakeCamera::Soap("<tds:GetSystemDateAndTimeResponse/>");
  });
  // The concurrency limit handed to Init: 8 or 32 from the registration below.
  const int limit = static_cast<int>(state.range(0));
  auto client = std::make_shared<CountingClient>(std::make_shared<lockscope::Mutex>("bench::mutex_"));
  // The credentials match the ones the fake camera was given in its options.
  client->Init(std::nullopt, sock::ProxyParams(), camera.Url(), "admin", "secret", limit, false, false);
  constexpr int kRequests = 1000;
  for (auto _ : state) {
    client->responses = 0;
    client->errors = 0;
    // All 1000 commands are queued before any reply is awaited; Update is then pumped until each
    // command has ended in HandleResponse or HandleError.
    for (int i = 0; i < kRequests; ++i) {
      client->SendCommand(camera.Url(), 0, true, false, "http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime",
                          {}, "", "<s:Body><tds:GetSystemDateAndTime/></s:Body>", {}, 8000);
    }
    while (client->responses + client->errors < kRequests) client->Update();
  }
  // Checked once, after the loop, so it sees only the last iteration's errors because of the
  // per-iteration reset.
  if (client->errors != 0) state.SkipWithError("requests failed");
  // kIsRate divides by the elapsed time: for example, 10 iterations in 2 s give 10 × 1000 / 2 =
  // 5000 requests/s.
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRequests, benchmark::Counter::kIsRate);
  client->Destroy();
  camera.Stop();
  onvif::Destroy();
}
BENCHMARK(BM_ThousandRequests)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseReply200KiB(benchmark::State& state) {
  std::string items;
  // Profiles are appended until the text reaches 204800 bytes, so it overshoots by less than one
  // profile.
  for (int i = 0; items.size() < 200 * 1024; ++i) {
    items += "<tt:Profile token=\"p" + std::to_string(i) + "\" fixed=\"true\"><tt:Name>Profile " + std::to_string(i) +
             "</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1920"
             "</tt:Width><tt:Height>1080</tt:Height></tt:Resolution></tt:VideoEncoderConfiguration></tt:Profile>";
  }
  const std::string envelope =
      testing_support::FakeCamera::Envelope("<trt:GetProfilesResponse>" + items + "</trt:GetProfilesResponse>");
  // Argument 0 gives a plain SOAP reply; argument 1 gives an MTOM reply carrying one 1 KiB
  // attachment.
  const bool mtom = state.range(0) != 0;
  // In the plain case only the content type of Soap("") is used; the body bytes are the envelope
  // itself.
  const testing_support::CameraReply reply =
      mtom ? testing_support::FakeCamera::Mtom(envelope, {{"a@cam", std::string(1024, 'x')}})
           : testing_support::FakeCamera::Soap("");
  const std::string& bodyText = mtom ? reply.body : envelope;
  const onvif::ByteVector body(bodyText.begin(), bodyText.end());
  // Raw header lines, each ending in CRLF and closed by a blank line; only Content-Type differs
  // between the two cases.
  const std::vector<std::string> headers = {"HTTP/1.1 200 OK\r\n", "Content-Type: " + reply.contentType + "\r\n",
                                            "\r\n"};
  for (auto _ : state) {
    std::string text;
    onvif::AttachmentMap attachments;
    // The split yields the XML text that ParseReplyDocument then parses; an empty string from the
    // parse means success.
    if (!onvif::SplitMtomReply(headers, body, text, attachments)) state.SkipWithError("split failed");
    pugi::xml_document document;
    if (!onvif::ParseReplyDocument(text, document).empty()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document.first_child());
  }
  // Bytes are counted from the raw body, which in the MTOM case includes the multipart framing and
  // the attachment.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ParseReply200KiB)->Arg(0)->Arg(1);

}  // namespace
