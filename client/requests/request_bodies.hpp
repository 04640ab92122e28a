#pragma once
// The request bodies: one BuildBody overload per operation of requests.def that sends a body. Each
// writes the operation's request table into the builder (texts and lists always stored, scalars left
// out when they equal the field's default) and returns the root table, which the caller finishes.
// Stateless; each call works on the caller's builder only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/elements.hpp"
#include "client/preprocessor.hpp"
#include "client/requests/message_type.hpp"
#include "client/requests/operations.hpp"
#include "utility/version_triple.hpp"

namespace tavorin::client {

template <MessageType T>
struct RequestTag {};

#define TAVORIN_REQUEST(Operation, Params, Args)
#define TAVORIN_REQUEST_BODY(Operation, Params, Args)                                            \
  flatbuffers::Offset<void> BuildBody TAVORIN_PP_PREPEND(                                        \
      (RequestTag<Row(OperationRow::Operation).type>, flatbuffers::FlatBufferBuilder & builder), \
      TAVORIN_PP_STRIP Params);
#include "client/requests/requests.def"

// Whether `body` is a well-formed request table of the request type `type` (its schema::<Op>Request):
// false for a type that sends no body or is not a request. For peers that read what the client sends.
bool VerifyRequestBody(MessageType type, const std::uint8_t* body, std::size_t length);

}  // namespace tavorin::client
