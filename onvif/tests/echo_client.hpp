/*
 * A test service client with one operation, whose reply carries a single Echo text; it drives
 * OperationSignal through the client core. Init must run before any reply arrives: it builds the
 * signal from shared_from_this, so the client must be owned by a shared_ptr, and then starts the
 * core. A reply goes from HandleResponse through SelectResponse to Signal with the Echo value read
 * from it. An error, or a reply lacking EchoResponse, goes from HandleError to Signal with its
 * message.
 */
#pragma once
// A one-operation service client over the client core, for the tests of OperationSignal: the reply's
// Echo element completes its one signal. Threads as for any service client.
#include <memory>
#include <optional>
#include <string>

#include "onvif/operation_signal.hpp"
#include "onvif/operation_table.hpp"
#include "testing/fake_camera.hpp"

namespace onvif_test {

// EchoResponse extends ServiceResponse with one field of kind ONE, an optional Echo text.
ONVIF_RESPONSE_CLASS(EchoResponse, onvif::ServiceResponse, ((ONE, std::string, Echo)))

// A one-operation service client: its reply's Echo element completes the signal.
class EchoClient : public onvif::Client {
 public:
  explicit EchoClient(std::shared_ptr<lockscope::Mutex> mutex) : onvif::Client(std::move(mutex)) {}
  // The base constructor takes only the mutex, so the executor is assigned after it returns.
  EchoClient(std::shared_ptr<lockscope::Mutex> mutex, boost::asio::any_io_executor executor)
      : onvif::Client(std::move(mutex)) {
    executor_ = std::move(executor);
  }
  int Init(std::optional<std::int64_t> offset, const sock::ProxyParams& proxy, const std::string& address,
           const std::string& user, const std::string& password, std::int32_t maxConcurrent, bool noWsSecurity,
           bool connectionClose) override {
    // The signal is created here rather than in a constructor, because shared_from_this cannot be
    // used while the object is still being constructed.
    signal_ = std::make_unique<onvif::OperationSignal<EchoResponse>>(shared_from_this(), 0, false, "urn:echo", false);
    return onvif::Client::Init(offset, proxy, address, user, password, maxConcurrent, noWsSecurity, connectionClose);
  }
  void Destroy() override {
    // The core is torn down before the signal. The check on signal_ covers a Destroy without a
    // preceding Init.
    onvif::Client::Destroy();
    if (signal_) signal_->Destroy();
    signal_.reset();
  }
  void HandleResponse(std::int32_t, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                      std::int64_t latency, const pugi::xml_document& document,
                      const onvif::AttachmentMap& attachments) override {
    const pugi::xml_node element = onvif::reply::SelectResponse(document, "EchoResponse");
    // A document lacking EchoResponse completes the same handle as an error with the message "no
    // echo".
    if (!element) return HandleError(0, handle, local, latency, "no echo");
    const onvif::reply::Reply reply{element, attachments};
    // The leading empty string is the message, marking success; ONVIF_RESPONSE_READS appends the
    // Echo value read from the reply.
    signal_->Signal(handle, local, latency, std::string() ONVIF_RESPONSE_READS(((ONE, std::string, Echo))));
  }
  void HandleError(std::int32_t, onvif::RequestHandle handle, const boost::asio::ip::address& local,
                   std::int64_t latency, const std::string& message) override {
    signal_->Signal(handle, local, latency, message);
  }
  // Dereferences signal_, so it is valid only between Init and Destroy.
  onvif::OperationSignal<EchoResponse>& signal() { return *signal_; }
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<onvif::OperationSignal<EchoResponse>> signal_;
};

// Inserts the text without escaping, so a caller can pass element content, markup included,
// directly.
inline testing_support::CameraReply Echo(const std::string& text) {
  return testing_support::FakeCamera::Soap("<e:EchoResponse xmlns:e=\"urn:echo\"><e:Echo>" + text +
                                           "</e:Echo></e:EchoResponse>");
}

}  // namespace onvif_test
