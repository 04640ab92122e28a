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

// A request is registered before its frame is queued, so that a registration that fails (no memory)
// leaves nothing sent, and a frame that cannot be queued takes its registration back. On a connection
// that is gone the request is not sent: it completes at once with the reason, here or in the rounds of
// the tear-down that is running.
template <MessageType T, class... A>
std::future<OperationResponse<T>> Client::IssueFuture(const A&... args) {
  Lock lock(*mutex_);
  auto& registry = Operation<T>::Registry(registries_);
  const std::uint16_t sequence = registries_.NextSequence();
  auto future = registry.AddFuture(sequence);
  Queue<T>(registry, sequence, args...);
  return future;
}

template <MessageType T, class... A>
std::weak_ptr<ConnectionBlock> Client::IssueCallback(const ResponseCallback<OperationResponse<T>>& callback,
                                                     const A&... args) {
  Lock lock(*mutex_);
  auto& registry = Operation<T>::Registry(registries_);
  const std::uint16_t sequence = registries_.NextSequence();
  auto block = registry.AddCallback(sequence, callback);
  Queue<T>(registry, sequence, args...);
  return block;
}

template <MessageType T, class Registry, class... A>
void Client::Queue(Registry& registry, std::uint16_t sequence, const A&... args) {
  if (EndIfGone()) return;
  try {
    SendRequest<T>(sequence, args...);
  } catch (...) {
    registry.WithdrawNewest();
    throw;
  }
}

template <MessageType T, class... A>
void Client::SendRequest(std::uint16_t sequence, const A&... args) {
  if constexpr (T == MessageType::AUTHENTICATE) {
    // The user name, the nonce, the key and the password stay out of the reused builder: a builder of
    // their own is wiped once the frame is queued (the send buffers wipe it once written).
    WipingBuilderAllocator allocator;
    flatbuffers::FlatBufferBuilder scratch(1024, &allocator);
    SendBody<T>(scratch, sequence, args...);
  } else if constexpr (Operation<T>::kHasBody) {
    SendBody<T>(builder_, sequence, args...);
  } else {
    static_assert(sizeof...(A) == 0, "a request without a body takes no arguments");
    const auto header = MessageHeader(0, false, false, static_cast<std::uint16_t>(T), sequence).Serialize();
    Send(header.data(), header.size(), nullptr, 0);
  }
}

template <MessageType T, class... A>
void Client::SendBody(flatbuffers::FlatBufferBuilder& builder, std::uint16_t sequence, const A&... args) {
  builder.Clear();
  builder.Finish(BuildBody(RequestTag<T>{}, builder, args...));
  const auto header =
      MessageHeader(builder.GetSize(), false, false, static_cast<std::uint16_t>(T), sequence).Serialize();
  Send(header.data(), header.size(), builder.GetBufferPointer(), builder.GetSize());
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
