// The request operations of Client, one future and one callback overload per row of requests.def:
// each builds its frame, queues it and registers the request in the registry of its kind. Kept apart
// from client.hpp so that only this unit compiles the request bodies and the registries they wait in.
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include "client/connection/client.hpp"
#include "client/requests/request_bodies.hpp"
#include "utility/wipe.hpp"

namespace tavorin::client {
namespace {

// A builder's memory that is overwritten whenever it is freed: when the builder moves to a larger block
// and when it goes (the send buffers' wiping allocator, behind FlatBuffers' allocator interface).
class WipingBuilderAllocator final : public flatbuffers::Allocator {
 public:
  std::uint8_t* allocate(std::size_t size) override { return blocks_.allocate(size); }
  void deallocate(std::uint8_t* p, std::size_t size) override { blocks_.deallocate(p, size); }

 private:
  utility::WipingAllocator<std::uint8_t> blocks_;
};

}  // namespace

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
  if constexpr (T == MessageType::AUTHENTICATE) {
    // The user name, the nonce, the key and the password stay out of the reused builder: a builder of
    // their own is wiped once the frame is queued (the send buffers wipe it once written).
    WipingBuilderAllocator allocator;
    flatbuffers::FlatBufferBuilder scratch(1024, &allocator);
    return SendBody<T>(scratch, args...);
  } else if constexpr (Operation<T>::kHasBody) {
    return SendBody<T>(builder_, args...);
  } else {
    static_assert(sizeof...(A) == 0, "a request without a body takes no arguments");
    const std::uint16_t sequence = registries_.NextSequence();
    const auto header = MessageHeader(0, false, false, static_cast<std::uint16_t>(T), sequence).Serialize();
    Send(header.data(), header.size(), nullptr, 0);
    return sequence;
  }
}

template <MessageType T, class... A>
std::uint16_t Client::SendBody(flatbuffers::FlatBufferBuilder& builder, const A&... args) {
  builder.Clear();
  builder.Finish(BuildBody(RequestTag<T>{}, builder, args...));
  const std::uint16_t sequence = registries_.NextSequence();
  const auto header =
      MessageHeader(builder.GetSize(), false, false, static_cast<std::uint16_t>(T), sequence).Serialize();
  Send(header.data(), header.size(), builder.GetBufferPointer(), builder.GetSize());
  return sequence;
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
