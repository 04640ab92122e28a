// The frame dispatcher: inflates a compressed body and routes the frame by its message type to its row
// (dispatch_replies.hpp, dispatch_pushed.hpp): the reply of the request kind that waits for it, or a
// pushed message. Every length is the number of bytes present: the receive loop hands over exactly the
// frame's body, the inflater exactly what it produced, and the verifier checks every offset against
// that length.
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "client/connection/client.hpp"
#include "client/model/decode_budget.hpp"
#include "utility/compression.hpp"

namespace tavorin::client {
namespace {
constexpr const char* kTextNotInflated = "Compressed message body could not be inflated";
static_assert(utility::kMaxDecompressedSize <= kCompressedFrameBase,
              "an inflated body must fit its frame's budget before anything is decoded");
}  // namespace

void Client::DispatchMessage(bool error, bool compressed, std::uint16_t type, std::uint16_t sequence,
                             const std::uint8_t* body, std::uint64_t length, ReceiveLock* lock) {
  // Everything the frame's body makes the client hold, its inflated bytes first, counts against the
  // frame's budget (decode_budget.hpp); the budgets of the body's decoding open within it.
  std::optional<DecodeBudget> frame_budget;
  if (compressed) {
    bool awaited = true;
    registries_.ForMessageType(type, [&](auto& registry) { awaited = registry.IsPending(sequence); });
    if (!awaited) return;  // a reply that no request awaits is not even inflated
    frame_budget.emplace(DecodeBudget::CompressedFrame(), length);
    // The frame holds the whole inflate buffer while it decodes, whatever its body's length: its
    // capacity, kept from earlier frames or grown (doubling) for this one, is charged before it is
    // taken. It never passes the budget: see kCompressedFrameBase.
    DecodeBudget::Charge(inflate_buffer_.capacity());
    if (length > static_cast<std::uint64_t>(INT_MAX) ||
        utility::Decompress(inflate_stream_, body, static_cast<int>(length), inflate_buffer_,
                            [](std::size_t added) { DecodeBudget::Charge(added); }) != 0) {
      // The reply is lost for good: fail its request now instead of leaving it to its reply timer.
      registries_.ForMessageType(type, [&](auto& registry) {
        using X = typename std::decay_t<decltype(registry)>::Response;
        registry.Fulfil(sequence, X(Error(kErrorInvalidBody, kTextNotInflated)));
      });
      return;
    }
    body = inflate_buffer_.empty() ? nullptr : inflate_buffer_.data();
    length = inflate_buffer_.size();
  }
  switch (type) {
#define TAVORIN_OPERATION(Operation, Response, Request, Type, ...) \
  case Type:                                                       \
    DispatchReply<Type>(error, sequence, body, length, lock);      \
    return;
#include "client/requests/operations.def"
    default:
      DispatchPushed(error, type, body, length);
  }
}

// FlatBuffers reads 64-bit scalars in place and needs them aligned, so a table that does not start
// 8-byte aligned is read from an aligned copy. The body sits 12 bytes into the read buffer, and a media
// frame's table 4 bytes into the body, so in the usual case no copy is made.
const std::uint8_t* Client::AlignedBody(const std::uint8_t* body, std::uint64_t length, std::size_t table_offset) {
  constexpr std::size_t kAlign = alignof(std::uint64_t);
  if (body == nullptr || length == 0 || reinterpret_cast<std::uintptr_t>(body + table_offset) % kAlign == 0) {
    return body;
  }
  const std::size_t shift = (kAlign - table_offset % kAlign) % kAlign;
  aligned_body_.resize((shift + length + kAlign - 1) / kAlign);
  auto* copy = reinterpret_cast<std::uint8_t*>(aligned_body_.data()) + shift;
  std::memcpy(copy, body, length);
  return copy;
}

bool Client::DispatchPushed(bool error, std::uint16_t type, const std::uint8_t* body, std::uint64_t length) {
  switch (type) {
#define TAVORIN_NOTIFICATION(Name, Type, Value, ...) \
  case Value:                                        \
    DispatchPushedRow<Value>(error, body, length);   \
    return true;
#include "client/notifications/notifications.def"
    default:
      return false;
  }
}

}  // namespace tavorin::client
