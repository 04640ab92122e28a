#pragma once
// Rows of pushed messages for the notification tests: the body as flatc's JSON text for its root table
// (written by flatc through the schema, never by the table maps that read it), a frame's payload, and
// the line the notification must write. Rows are plain constants (no std::string): a table of a few
// hundred rows that each construct strings made the test units costly to compile. Threads: any.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/flatc_bodies.hpp"

namespace tavorin::client {

struct PushRow {
  std::uint16_t type;
  const char* table;      // the body's root table (a frame's header table)
  std::string_view json;  // the table as JSON text; without a table: the body's bytes as they are
  std::string_view line;  // the line the notification writes; "": it must raise nothing
  // A media frame: the payload behind the table (the body is then length, table, payload).
  std::optional<std::string_view> payload = std::nullopt;
};

// The bodies of `rows`, in order (empty, with a test failure, when flatc refuses one).
inline std::vector<std::string> PushBodies(std::span<const PushRow> rows) {
  std::vector<testing_support::JsonBody> json;
  for (const auto& row : rows) {
    if (row.table != nullptr) json.push_back({row.table, std::string(row.json)});
  }
  std::string error;
  const auto tables = testing_support::FlatcBodies(json, error);
  EXPECT_EQ(error, "");
  if (tables.size() != json.size()) return {};
  std::vector<std::string> bodies;
  std::size_t next = 0;
  for (const auto& row : rows) {
    if (row.table == nullptr) {
      bodies.emplace_back(row.json);
    } else if (row.payload) {
      bodies.push_back(testing_support::FrameBody(tables[next++], std::string(*row.payload)));
    } else {
      bodies.push_back(tables[next++]);
    }
  }
  return bodies;
}

}  // namespace tavorin::client
