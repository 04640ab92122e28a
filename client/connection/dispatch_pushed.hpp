#pragma once
// The pushed-message rows of the frame dispatcher: the raising of every pushed message, one function per
// message type (Client::DispatchPushedRow<Type>). Included only by the dispatch_pushed_*.cpp units, which
// instantiate the rows spread over a few units (see dispatch_rows.hpp). Threads: those of the receive
// loop (the client's strand, under the client's mutex).
#include <cstdint>

#include <boost/endian/conversion.hpp>

#include "client/connection/dispatch_rows.hpp"
#include "client/model/decode_budget.hpp"
#include "client/model/verify_body.hpp"
#include "client/notifications/notification_maps.hpp"

namespace tavorin::client {
namespace dispatch_detail {

// A notification's record read from a verified root of `length` bytes within its budget: false when the
// map finds a required part absent or the record would hold more than the budget allows.
template <class Map>
bool ReadPushed(const typename Map::Table& root, std::uint64_t length, typename Map::Native& r) {
  try {
    const DecodeBudget budget(length);
    return ReadTable<Map>(root, r) == nullptr;
  } catch (const DecodeBudget::Exceeded&) {
    return false;
  }
}

// A row's table or map, named through the row's Key: every row is parsed in every pushed unit, and a
// call with non-dependent template arguments would compile the verifier and reader of every row there,
// not only in the unit that instantiates the row.
template <std::uint32_t Key, class T>
struct RowType {
  using type = T;
};

// The last column of notifications.def says DELIVER or IGNORE; the dispatch macros paste that word
// onto kDeliverOnError_, so the suffix keeps the table's spelling.
// NOLINTBEGIN(readability-identifier-naming)
inline constexpr bool kDeliverOnError_DELIVER = true;
inline constexpr bool kDeliverOnError_IGNORE = false;
// NOLINTEND(readability-identifier-naming)

}  // namespace dispatch_detail

// A media frame: 32-bit table length, the table, the payload. Returns without effect on every fault.
template <class Table, class Map, class Raise>
void Client::DispatchFrame(const std::uint8_t* body, std::uint64_t length, Raise&& raise) {
  if (length < sizeof(std::uint32_t)) return;
  const std::uint64_t table_length = boost::endian::load_little_u32(body);
  if (table_length > length - sizeof(std::uint32_t)) return;
  body = AlignedBody(body, length, sizeof(std::uint32_t));
  const std::uint8_t* table = body + sizeof(std::uint32_t);
  if (!VerifyBody<Table>(table, static_cast<std::size_t>(table_length))) return;
  auto r = BlankRecord<Map>();
  if (!dispatch_detail::ReadPushed<Map>(*flatbuffers::GetRoot<Table>(table), table_length, r)) return;
  raise(r, table + table_length, length - sizeof(std::uint32_t) - table_length);
}

// The pushed message of type Key: the one row of notifications.def with that value. Nothing for a Key
// above 16 bits.
template <std::uint32_t Key>
void Client::DispatchPushedRow(bool error, const std::uint8_t* body, std::uint64_t length) {
  using dispatch_detail::ReadPushed;
  using dispatch_detail::RowType;
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Map, Params, Args)               \
  if constexpr (Key == Value) {                                                         \
    using RowTable = typename RowType<Key, schema::Table>::type;                        \
    using RowMap = typename RowType<Key, Map>::type;                                    \
    body = AlignedBody(body, length, 0);                                                \
    if (error || !VerifyBody<RowTable>(body, static_cast<std::size_t>(length))) return; \
    auto r = BlankRecord<RowMap>();                                                     \
    if (!ReadPushed<RowMap>(*flatbuffers::GetRoot<RowTable>(body), length, r)) return;  \
    Name Args;                                                                          \
  } else
#define TAVORIN_NOTIFICATION_FRAME(Name, Type, Value, Table, Map, Params, Args, OnError, Definition)      \
  if constexpr (Key == Value) {                                                                           \
    using RowTable = typename RowType<Key, schema::Table>::type;                                          \
    using RowMap = typename RowType<Key, Map>::type;                                                      \
    if (error && !dispatch_detail::kDeliverOnError_##OnError) return;                                     \
    DispatchFrame<RowTable, RowMap>(body, length,                                                         \
                                    [this](const typename RowMap::Native& r, const std::uint8_t* payload, \
                                           std::uint64_t payload_size) { Name Args; });                   \
  } else
#define TAVORIN_NOTIFICATION_BARE(Name, Type, Value, OnError)         \
  if constexpr (Key == Value) {                                       \
    if (!error || dispatch_detail::kDeliverOnError_##OnError) Name(); \
  } else
#include "client/notifications/notifications.def"
  {}
}

}  // namespace tavorin::client

#define TAVORIN_INSTANTIATE_PUSHED_ROW(Type, Unit)                                                                   \
  template void                                                                                                      \
  tavorin::client::Client::DispatchPushedRow<tavorin::client::RowInUnit(Type, Unit, tavorin::client::kPushedUnits)>( \
      bool, const std::uint8_t*, std::uint64_t);
