#pragma once
// Records that only a pushed notification carries, as arguments of the notifications that Client
// declares. Plain values; no threading rules of their own.
#include <cstdint>
#include <vector>

namespace tavorin::client {

struct ServerMessage8067Value {
  std::uint32_t number = 0;
  std::uint64_t value = 0;
};

struct ServerMessage8067Entry {
  std::uint64_t token = 0;
  std::vector<ServerMessage8067Value> values;
};

}  // namespace tavorin::client
