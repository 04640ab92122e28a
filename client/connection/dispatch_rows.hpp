#pragma once
// What the two kinds of dispatcher rows share: the client and how the rows are spread over the dispatch
// units. The rows themselves are in dispatch_replies.hpp (the decoding of every reply,
// Client::DispatchReply<Type>) and dispatch_pushed.hpp (the raising of every pushed message,
// Client::DispatchPushedRow<Type>), each included only by its own dispatch_*.cpp units, so that a unit
// parses only the record maps of its own side; dispatcher.cpp routes a frame to its row. Threads: those
// of the receive loop (the client's strand, under the client's mutex).
#include <cstdint>

#include "client/connection/client.hpp"

namespace tavorin::client {

// The number of dispatch units of each kind, and the row a unit instantiates for a message type: the
// type itself when it belongs to the unit, a stand-in above 16 bits otherwise.
inline constexpr std::uint32_t kReplyUnits = 6;
inline constexpr std::uint32_t kPushedUnits = 6;
constexpr std::uint32_t RowInUnit(std::uint32_t type, std::uint32_t unit, std::uint32_t units) {
  return type % units == unit ? type : type + 0x10000;
}

}  // namespace tavorin::client
