#pragma once
// The operation table as constexpr data, for code that walks it at run time (routing, tests).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/message_type.hpp"

namespace tavorin::client {

struct OperationInfo {
  int index;                   // registry position among the client's members, 1-based
  std::string_view operation;  // Client::<operation>
  std::string_view response;   // response struct
  std::string_view request;    // MessageType enumerator
  MessageType type;
  std::int32_t timeoutSeconds;
  bool hasBody;
  int cancelRank;  // 1 is cancelled first by Client::Destroy
};

inline constexpr std::array kOperations{
#define TAVORIN_OPERATION(Index, Operation, Response, Request, Type, Timeout, HasBody, CancelRank, ...) \
  OperationInfo{Index, #Operation, #Response, #Request, MessageType::Request, Timeout, HasBody, CancelRank},
#include "client/operations.def"
};

inline constexpr std::size_t kOperationCount = kOperations.size();

// Registry indices (1-based) in the order in which Client::Destroy cancels them.
inline constexpr std::array<int, kOperationCount> kCancelOrder = [] {
  std::array<OperationInfo, kOperationCount> sorted = kOperations;
  std::sort(sorted.begin(), sorted.end(),
            [](const OperationInfo& a, const OperationInfo& b) { return a.cancelRank < b.cancelRank; });
  std::array<int, kOperationCount> order{};
  for (std::size_t i = 0; i < kOperationCount; ++i) order[i] = sorted[i].index;
  return order;
}();

// The row of a reply's message type, or nullptr for a type that no request uses (pushed messages).
constexpr const OperationInfo* FindOperation(std::uint16_t type) {
  for (const auto& op : kOperations) {
    if (static_cast<std::uint16_t>(op.type) == type) return &op;
  }
  return nullptr;
}

}  // namespace tavorin::client
