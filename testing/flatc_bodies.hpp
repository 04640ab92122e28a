#pragma once
// Message bodies written by flatc from JSON text through the client's schema files: the tests' way to
// build a body apart from the library's table maps, so that a map that names the wrong field cannot
// write and read back its own mistake. Threads: any; every call runs flatc in a directory of its own.
#include <string>
#include <vector>

namespace testing_support {

// One body to write: the root table (name in tavorin.schema) and the table as flatc's JSON text.
struct JsonBody {
  std::string table;
  std::string json;
  // Write every field the text names, also one that holds its default value (flatc leaves those out).
  bool forceDefaults = false;
};

// The binary of every JSON text, in order (no identifier, no size prefix). On failure the result is
// empty and `error` says which text flatc refused and why.
std::vector<std::string> FlatcBodies(const std::vector<JsonBody>& bodies, std::string& error);

// One body; an empty result and `error` set on failure.
std::string FlatcBody(const std::string& table, const std::string& json, std::string& error);

// A media frame's body: the 32-bit little-endian length of `table`, `table`, then `payload`.
std::string FrameBody(const std::string& table, const std::string& payload = "");

}  // namespace testing_support
