// The frame dispatcher: inflates a compressed body, routes the frame by its message type to the
// registry of the request kind that waits for it or to a notification, verifies the body and converts
// it. Every length is the number of bytes present: the receive loop hands over exactly the frame's body,
// the inflater exactly what it produced, and the verifier checks every offset against that length.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "client/client.hpp"
#include "client/convert.hpp"
#include "client/error_response.hpp"
#include "client/verify_body.hpp"
#include "common_generated.h"
#include "receiver_generated.h"
#include "responses_generated.h"
#include "utility/compression.hpp"

namespace tavorin::client {
namespace {

std::string Text(const flatbuffers::String* s) { return s ? std::string(s->data(), s->size()) : std::string(); }

std::vector<std::string> Texts(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* list) {
  std::vector<std::string> out;
  if (!list) return out;
  out.reserve(list->size());
  for (const auto* s : *list) out.push_back(Text(s));
  return out;
}

// Responses that carry only their Error: a success frame completes the request whatever its body holds.
template <class X>
inline constexpr bool kPlainResponse = false;
#define TAVORIN_PLAIN_RESPONSE(R) \
  template <>                     \
  inline constexpr bool kPlainResponse<R> = true;
#include "client/response_structs.def"

// Decoders of the responses with a payload: verify, check the required field, convert. Kinds without a
// decoder here are not handled yet; their success frames are ignored.
template <class X>
struct ReplyDecoder {
  static constexpr bool kDefined = false;
};

// The common steps: a body that fails verification gives code 4 with `invalid`; a root without the
// required field gives code 9 with `missing`; otherwise `convert(root)` makes the response.
template <class X, class Table, class Field, class Convert>
X DecodeReply(const std::uint8_t* body, std::uint64_t length, const char* invalid, const char* missing, Field field,
              Convert convert) {
  if (!VerifyBody<Table>(body, static_cast<std::size_t>(length))) return X(Error(kErrorInvalidBody, invalid));
  const Table& root = *flatbuffers::GetRoot<Table>(body);
  if (field(root) == nullptr) return X(Error(kErrorMissingField, missing));
  return convert(root);
}

template <>
struct ReplyDecoder<GETAUTHENTICATIONNONCERESPONSE> {
  static constexpr bool kDefined = true;
  static GETAUTHENTICATIONNONCERESPONSE Decode(const std::uint8_t* body, std::uint64_t length) {
    using Table = schema::GetAuthenticationNonceResponse;
    return DecodeReply<GETAUTHENTICATIONNONCERESPONSE, Table>(
        body, length, "GetAuthenticationNonceResponse verification failed",
        "GetAuthenticationNonceResponse missing nonce", [](const Table& t) { return t.nonce(); },
        [](const Table& t) { return GETAUTHENTICATIONNONCERESPONSE(Text(t.nonce())); });
  }
};

template <class X, class Table, class Element, class Native>
X DecodeElements(const std::uint8_t* body, std::uint64_t length, const char* invalid, const char* missing,
                 const TableList<Element>* (Table::*field)() const,
                 Error (*converter)(const TableList<Element>&, std::vector<Native>&)) {
  return DecodeReply<X, Table>(body, length, invalid, missing, [field](const Table& t) { return (t.*field)(); },
                               [field, converter](const Table& t) {
                                 std::vector<Native> list;
                                 const Error error = converter(*(t.*field)(), list);
                                 return error.code != 0 ? X(error) : X(std::move(list));
                               });
}

template <>
struct ReplyDecoder<GETFILESRESPONSE> {
  static constexpr bool kDefined = true;
  static GETFILESRESPONSE Decode(const std::uint8_t* body, std::uint64_t length) {
    return DecodeElements<GETFILESRESPONSE>(body, length, "GetFilesResponse verification failed",
                                            "GetFilesResponse missing files", &schema::GetFilesResponse::files,
                                            &ConvertFiles);
  }
};

template <>
struct ReplyDecoder<GETRECEIVERSRESPONSE> {
  static constexpr bool kDefined = true;
  static GETRECEIVERSRESPONSE Decode(const std::uint8_t* body, std::uint64_t length) {
    return DecodeElements<GETRECEIVERSRESPONSE>(body, length, "GetReceiversResponse verification failed",
                                                "GetReceiversResponse missing receivers",
                                                &schema::GetReceiversResponse::receivers, &ConvertReceivers);
  }
};

template <>
struct ReplyDecoder<GETRECORDINGSRESPONSE> {
  static constexpr bool kDefined = true;
  static GETRECORDINGSRESPONSE Decode(const std::uint8_t* body, std::uint64_t length) {
    return DecodeElements<GETRECORDINGSRESPONSE>(body, length, "GetRecordingsResponse verification failed",
                                                 "GetRecordingsResponse missing Recordings",
                                                 &schema::GetRecordingsResponse::recordings, &ConvertRecordings);
  }
};

// Replies complete their requests here, inside the receive loop and under its lock, in the order in
// which they arrived: a reply that was read before the connection closed has completed its request
// before the close is even seen, so the tear-down that follows a close cannot cancel it.
template <class X>
void HandleReply(ResponseRegistry<X>& registry, bool error, std::uint16_t sequence, const std::uint8_t* body,
                 std::uint64_t length) {
  if (error) {
    registry.Fulfil(sequence, X(ErrorFromErrorBody(body, length, VerificationFailureText<X>())));
  } else if constexpr (kPlainResponse<X>) {
    registry.Fulfil(sequence, X());
  } else if constexpr (ReplyDecoder<X>::kDefined) {
    registry.Fulfil(sequence, ReplyDecoder<X>::Decode(body, length));
  }
}

constexpr const char* kTextNotInflated = "Compressed message body could not be inflated";

}  // namespace

void Client::HandleMessage(bool error, bool compressed, std::uint16_t type, std::uint16_t sequence,
                           const std::uint8_t* body, std::uint64_t length) {
  if (compressed) {
    if (length > static_cast<std::uint64_t>(INT_MAX) ||
        utility::Decompress(inflate_stream_, body, static_cast<int>(length), inflate_buffer_) != 0) {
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
  // A body sits 12 bytes into the read buffer: FlatBuffers reads 64-bit scalars in place and needs them
  // aligned, so a body that is not 8-byte aligned is read from an aligned copy.
  if (body != nullptr && reinterpret_cast<std::uintptr_t>(body) % alignof(std::uint64_t) != 0) {
    aligned_body_.resize((length + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    std::memcpy(aligned_body_.data(), body, length);
    body = reinterpret_cast<const std::uint8_t*>(aligned_body_.data());
  }
  const bool reply = registries_.ForMessageType(
      type, [&](auto& registry) { HandleReply(registry, error, sequence, body, length); });
  if (!reply) DispatchPushed(error, type, body, length);
}

bool Client::DispatchPushed(bool error, std::uint16_t type, const std::uint8_t* body, std::uint64_t length) {
  switch (type) {
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Required, Params, Args)                 \
  case Value: {                                                                                \
    if (error || !VerifyBody<schema::Table>(body, static_cast<std::size_t>(length))) return true; \
    const schema::Table& t = *flatbuffers::GetRoot<schema::Table>(body);                       \
    if (!(Required)) return true;                                                              \
    Name Args;                                                                                 \
    return true;                                                                               \
  }
#include "client/notifications.def"
    default:
      return false;
  }
}

}  // namespace tavorin::client
