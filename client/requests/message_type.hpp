#pragma once
// The message types of the requests (a reply carries the type of its request), from the operation table.
#include <cstdint>

namespace tavorin::client {

enum class MessageType : std::uint16_t {
#define TAVORIN_OPERATION(Operation, Response, Request, Type, ...) Request = Type,
#include "client/requests/operations.def"
};

}  // namespace tavorin::client
