#pragma once
// The members of ServiceClient<Signals>; included only by the units that instantiate it explicitly
// (one per service, beside the definition of its Signals).
#include <mutex>
#include <utility>

#include "onvif/service_client.hpp"

namespace onvif {

// Out of line, like the destructor: a constructor may destroy the signal holder, whose type is complete
// only in the client's own units.
template <class Signals>
ServiceClient<Signals>::ServiceClient(std::shared_ptr<lockscope::Mutex> mutex) : Client(std::move(mutex)) {}

template <class Signals>
ServiceClient<Signals>::ServiceClient(const boost::asio::any_io_executor& executor,
                                      std::shared_ptr<lockscope::Mutex> mutex)
    : Client(std::move(mutex)) {
  executor_ = executor;
}

template <class Signals>
ServiceClient<Signals>::~ServiceClient() {
  // Each signal's destructor completes what is still pending with "Cancelled".
  signals_.reset();
}

template <class Signals>
int ServiceClient<Signals>::Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                                 const std::string& address, const std::string& userName, const std::string& password,
                                 std::int32_t maxConcurrent, bool noWsSecurity, bool connectionClose) {
  auto signals = std::make_unique<Signals>(shared_from_this());
  // The core's Init starts from nothing: without this its earlier multi handle would leak with the
  // transfers on it, and the earlier queue would be sent on the new one.
  if (signals_) ServiceClient::Destroy();
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    signals_ = std::move(signals);
  }
  return Client::Init(timeOffset, proxyParams, address, userName, password, maxConcurrent, noWsSecurity,
                      connectionClose);
}

template <class Signals>
const Signals* ServiceClient<Signals>::signals() const {
  std::lock_guard<lockscope::Mutex> lock(*mutex_);
  return signals_.get();
}

template <class Signals>
void ServiceClient<Signals>::Destroy() {
  // The holder leaves the client under its mutex before anything is cancelled: a "Cancelled"
  // callback (posted to an executor, so it may run at once on another thread) or another thread that
  // issues a request finds no signals and fails at once instead of reaching a signal being torn down.
  std::unique_ptr<Signals> signals;
  {
    std::lock_guard<lockscope::Mutex> lock(*mutex_);
    Client::Destroy();
    signals = std::move(signals_);
  }
  if (signals) signals->Destroy();
}

}  // namespace onvif
