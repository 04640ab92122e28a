/*
 * Every HandleResponse and HandleError call becomes one Outcome in a mutex-guarded list, while a
 * second count tracks requests accepted by Send that have no outcome yet; Destroy turns whatever
 * is still pending after the base teardown into the cancelled count. Tests drive the core either
 * through an executor or by calling PumpUntil, which polls Update until enough outcomes have
 * arrived. The accessors read the base class's protected state. The free helpers give each client
 * its own named mutex and run shell tools (xmllint, the schema validator) on XML that was written
 * to unique temporary files.
 */
#pragma once
// A minimal service client over onvif::Client that records what the core hands over, and helpers
// shared by the client tests.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "onvif/client.hpp"

namespace onvif_test {

// One record per outcome the core reports; `response` tells a HandleResponse (document and
// attachments set) from a HandleError (error set), and latencyMs stays -1 until a call fills it.
struct Outcome {
  std::int32_t operation = 0;
  onvif::RequestHandle handle = nullptr;
  std::string localAddress;
  std::int64_t latencyMs = -1;
  bool response = false;
  std::string error;     // HandleError's text
  std::string document;  // HandleResponse's envelope, serialised
  onvif::AttachmentMap attachments;
};

class TestClient : public onvif::Client {
 public:
  explicit TestClient(std::shared_ptr<lockscope::Mutex> mutex) : onvif::Client(std::move(mutex)) {}
  // The base is built without an executor and this one is set afterwards, so the core posts
  // outcomes to it instead of waiting for Update.
  TestClient(std::shared_ptr<lockscope::Mutex> mutex, boost::asio::any_io_executor executor)
      : onvif::Client(std::move(mutex)) {
    executor_ = std::move(executor);
  }
  // Tears down while this class's mutex and counters still exist, so the counts are settled on the
  // way out.
  ~TestClient() override { TestClient::Destroy(); }

  void HandleResponse(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                      std::int64_t latencyMs, const pugi::xml_document& document,
                      const onvif::AttachmentMap& attachments) override {
    Outcome o;
    o.operation = operation;
    o.handle = handle;
    o.localAddress = local.to_string();
    o.latencyMs = latencyMs;
    o.response = true;
    std::ostringstream text;
    // Saved raw and without the XML declaration, so a test can compare the envelope as one string
    // with no added whitespace.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    o.document = text.str();
    o.attachments = attachments;
    Record(std::move(o));
  }

  void HandleError(std::int32_t operation, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                   std::int64_t latencyMs, const std::string& message) override {
    Outcome o;
    o.operation = operation;
    o.handle = handle;
    o.localAddress = local.to_string();
    o.latencyMs = latencyMs;
    o.error = message;
    Record(std::move(o));
  }

  // What a service client's teardown does with the callers still waiting.
  void Destroy() override {
    // The base teardown comes first; only what is still pending once it returns counts as
    // cancelled.
    onvif::Client::Destroy();
    std::lock_guard<std::mutex> lock(outcomesMutex_);
    cancelled_ += pending_;
    pending_ = 0;
  }

  onvif::RequestHandle Send(const std::string& url, std::int32_t operation = 1, const std::string& body = kBody,
                            std::int32_t timeoutMs = 5000, const onvif::AttachmentMap& attachments = {},
                            bool authenticate = true, bool addressing = false,
                            const std::vector<onvif::XmlElementValue>& referenceParameters = {},
                            const std::string& to = {}) {
    onvif::RequestHandle handle = SendCommand(url, operation, authenticate, addressing, kAction, referenceParameters,
                                              to, body, attachments, timeoutMs);
    // A null handle means SendCommand refused the request, and no outcome will follow it, so it is
    // not counted as pending.
    if (handle) {
      std::lock_guard<std::mutex> lock(outcomesMutex_);
      ++pending_;
    }
    return handle;
  }

  std::vector<Outcome> Outcomes() const {
    std::lock_guard<std::mutex> lock(outcomesMutex_);
    return outcomes_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(outcomesMutex_);
    return outcomes_.size();
  }
  int Cancelled() const {
    std::lock_guard<std::mutex> lock(outcomesMutex_);
    return cancelled_;
  }

  // Runs Update until `count` outcomes arrived or `limit` passed.
  bool PumpUntil(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Returns true at once when `count` outcomes already arrived; otherwise it runs Update roughly
    // every 2 ms and gives up once `limit` has passed.
    while (Count() < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::int32_t Active() const { return active_; }
  std::int32_t MaxConcurrent() const { return maxConcurrent_; }
  std::size_t Queued() const { return queue_.size(); }
  std::size_t InFlight() const { return requests_.size(); }
  std::int64_t TimeOffset() const { return timeOffset_; }
  bool Initialised() const { return multi_ != nullptr; }
  bool HasTimer() const { return timer_ != nullptr; }
  const std::string& Address() const { return address_; }

  static constexpr const char* kAction = "http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime";
  static constexpr const char* kBody = "<s:Body><tds:GetSystemDateAndTime/></s:Body>";

 private:
  void Record(Outcome o) {
    std::lock_guard<std::mutex> lock(outcomesMutex_);
    outcomes_.push_back(std::move(o));
    // Kept at zero or above, so outcomes of requests sent without Send (for example SendCommand
    // directly) do not push the count negative.
    if (pending_ > 0) --pending_;
  }

  mutable std::mutex outcomesMutex_;
  std::vector<Outcome> outcomes_;
  int pending_ = 0;
  int cancelled_ = 0;
};

// Each call gives a fresh mutex; all of them share one name.
inline std::shared_ptr<lockscope::Mutex> NewMutex() { return std::make_shared<lockscope::Mutex>("onvif_test::mutex_"); }

// Runs a shell command; its standard output, and its exit status in `status`.
inline std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  const int raw = ::pclose(pipe);
  // -1 also when the child was killed by a signal, so that case cannot pass as exit status 0.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// Writes `text` to a fresh file in the temporary directory and returns its path. Callable from several
// threads at once (the validators run in parallel): each call gets its own number.
inline std::string WriteTempFile(const std::string& text, const std::string& suffix = ".xml") {
  // The process id plus this counter keeps names distinct across test processes that share the
  // temporary directory, as well as across threads.
  static std::atomic<int> counter = 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("onvif_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + suffix);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// xmllint's verdict on `xml`: "" when well-formed with every namespace prefix bound, else its errors.
inline std::string XmllintErrors(const std::string& xml) {
  const std::string path = WriteTempFile(xml);
  int status = 0;
  // Standard error is merged into the captured output, where xmllint writes its errors; --nonet
  // keeps it from fetching anything over the network.
  const std::string output = RunCommand("xmllint --noout --nonet '" + path + "' 2>&1", status);
  std::filesystem::remove(path);
  // Both conditions are needed: a zero status with warnings printed still counts as errors.
  return status == 0 && output.empty() ? std::string() : "xmllint status " + std::to_string(status) + ": " + output;
}

// The offline ONVIF schema validator (testing/onvif-validator); the build gives its path.
inline std::string ValidatorPath() { return TAVORIN_ONVIF_VALIDATOR; }

}  // namespace onvif_test
