#pragma once
// The operation table as constexpr data, for code that walks it (routing, cancellation, overloads,
// tests). Row numbers and the cancellation order are derived here from the rows; nothing is numbered
// by hand. Constants only: usable from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/requests/message_type.hpp"

namespace tavorin::client {

// One enumerator per row, in row order: OperationRow::GetFiles is GetFiles' row.
enum class OperationRow : int {
#define TAVORIN_OPERATION(Operation, ...) Operation,
#include "client/requests/operations.def"
};

struct OperationInfo {
  int index;                   // registry position among the client's members, 1-based (the row number)
  std::string_view operation;  // Client::<operation>
  std::string_view response;   // response struct
  std::string_view request;    // MessageType enumerator
  MessageType type;
  std::int32_t timeoutSeconds;
  bool hasBody;
  int cancelRank;  // 1 is cancelled first by Client::Destroy
};

// The row number (1-based) of an operation.
constexpr int RowNumber(OperationRow row) { return static_cast<int>(row) + 1; }

namespace detail {

inline constexpr std::array kRows{
#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, HasBody, ...) \
  OperationInfo{                                                                     \
      RowNumber(OperationRow::Operation), #Operation, #Response, #Request, MessageType::Request, Timeout, HasBody, 0},
#include "client/requests/operations.def"
};

// Client::Destroy cancels the registries in row order, except for two that keep the order in which
// servers and callers have always seen them complete: DeleteData's registry is cancelled right after
// DestroyStream's, and RemoveRecording's right before RemoveRecordingJob's.
struct CancelMove {
  OperationRow moved;
  OperationRow anchor;
  bool after;  // true: right after the anchor; false: right before it
};
inline constexpr CancelMove kCancelMoves[] = {
    {OperationRow::DeleteData, OperationRow::DestroyStream, true},
    {OperationRow::RemoveRecording, OperationRow::RemoveRecordingJob, false},
};

constexpr std::array<int, kRows.size()> CancelOrder() {
  std::array<int, kRows.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i + 1);
  for (const auto& move : kCancelMoves) {
    const int moved = RowNumber(move.moved);
    std::size_t from = 0;
    while (order[from] != moved) ++from;
    for (std::size_t i = from; i + 1 < order.size(); ++i) order[i] = order[i + 1];  // take it out
    std::size_t at = 0;
    while (order[at] != RowNumber(move.anchor)) ++at;
    if (move.after) ++at;
    for (std::size_t i = order.size() - 1; i > at; --i) order[i] = order[i - 1];  // and put it in
    order[at] = moved;
  }
  return order;
}

}  // namespace detail

inline constexpr std::size_t kOperationCount = detail::kRows.size();

// Row numbers (1-based) in the order in which Client::Destroy cancels their registries.
inline constexpr std::array<int, kOperationCount> kCancelOrder = detail::CancelOrder();

inline constexpr std::array<OperationInfo, kOperationCount> kOperations = [] {
  auto rows = detail::kRows;
  for (std::size_t rank = 0; rank < kCancelOrder.size(); ++rank) {
    rows[static_cast<std::size_t>(kCancelOrder[rank] - 1)].cancelRank = static_cast<int>(rank + 1);
  }
  return rows;
}();

// What the table says about the operation of one row.
constexpr const OperationInfo& Row(OperationRow row) { return kOperations[static_cast<std::size_t>(row)]; }

// The row of a reply's message type, or nullptr for a type that no request uses (pushed messages).
constexpr const OperationInfo* FindOperation(std::uint16_t type) {
  for (const auto& op : kOperations) {
    if (static_cast<std::uint16_t>(op.type) == type) return &op;
  }
  return nullptr;
}

}  // namespace tavorin::client
