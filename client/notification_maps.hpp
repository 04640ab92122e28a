#pragma once
// Table maps of the pushed messages that carry only the token of what was removed. Stateless; usable
// from any thread.
#include <cstdint>

#include "client/table_map.hpp"
#include "notices_generated.h"
#include "responses_generated.h"

namespace tavorin::client {

struct RemovedToken {
  std::uint64_t token = 0;
};

// Every removal table keeps the token in field 0.
template <class RemovalTable>
struct RemovedTokenMap {
  using Native = RemovedToken;
  using Table = RemovalTable;
  static constexpr const char* kName = "Removed";
  static constexpr auto kFields = std::tuple{Field(Table::VT_TOKEN, &Table::token, &RemovedToken::token)};
};

}  // namespace tavorin::client
