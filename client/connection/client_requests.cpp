// The request operations of Client, one future and one callback overload per row of requests.def:
// each builds its frame, queues it and registers the request in the registry of its kind. Kept apart
// from client.hpp so that only this unit compiles the request bodies and the registries they wait in.
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include "client/connection/client.hpp"
#include "client/requests/request_bodies.hpp"

namespace tavorin::client {

template <MessageType T, class... A>
std::future<OperationResponse<T>> Client::IssueFuture(const A&... args) {
  Lock lock(*mutex_);
  const std::uint16_t sequence = SendRequest<T>(args...);
  return Operation<T>::Registry(registries_).AddFuture(sequence);
}

template <MessageType T, class... A>
std::weak_ptr<ConnectionBlock> Client::IssueCallback(const ResponseCallback<OperationResponse<T>>& callback,
                                                     const A&... args) {
  Lock lock(*mutex_);
  const std::uint16_t sequence = SendRequest<T>(args...);
  return Operation<T>::Registry(registries_).AddCallback(sequence, callback);
}

template <MessageType T, class... A>
std::uint16_t Client::SendRequest(const A&... args) {
  if constexpr (Operation<T>::kHasBody) {
    builder_.Clear();
    builder_.Finish(BuildBody(RequestTag<T>{}, builder_, args...));
    const std::uint16_t sequence = registries_.NextSequence();
    const auto header =
        MessageHeader(builder_.GetSize(), false, false, static_cast<std::uint16_t>(T), sequence).Serialize();
    Send(header.data(), header.size(), builder_.GetBufferPointer(), builder_.GetSize());
    return sequence;
  } else {
    static_assert(sizeof...(A) == 0, "a request without a body takes no arguments");
    const std::uint16_t sequence = registries_.NextSequence();
    const auto header = MessageHeader(0, false, false, static_cast<std::uint16_t>(T), sequence).Serialize();
    Send(header.data(), header.size(), nullptr, 0);
    return sequence;
  }
}

#define TAVORIN_REQUEST(Op, Params, Args)                                                                           \
  std::future<OperationResponse<Row(OperationRow::Op).type>> Client::Op Params {                                    \
    return IssueFuture<Row(OperationRow::Op).type> Args;                                                            \
  }                                                                                                                 \
  std::weak_ptr<ConnectionBlock> Client::Op TAVORIN_PP_APPEND(                                                      \
      (const ResponseCallback<OperationResponse<Row(OperationRow::Op).type>>& callback), TAVORIN_PP_STRIP Params) { \
    return IssueCallback<Row(OperationRow::Op).type> TAVORIN_PP_PREPEND((callback), TAVORIN_PP_STRIP Args);         \
  }
#include "client/requests/requests.def"

}  // namespace tavorin::client
