#pragma once
// The two replies that carry the whole server state. The snapshot members themselves (users, groups,
// files, receivers, recordings, logs, layouts and the rest) join these structs together with the state
// snapshot's converter; until then a reply carries its outcome only.
#include <string_view>

#include "client/error.hpp"

namespace tavorin::client {

struct GETSTATERESPONSE {
  static constexpr std::string_view kName = "GETSTATERESPONSE";
  GETSTATERESPONSE() = default;
  explicit GETSTATERESPONSE(const Error& error) : error(error) {}
  Error error;
};

struct SUBSCRIBERESPONSE {
  static constexpr std::string_view kName = "SUBSCRIBERESPONSE";
  SUBSCRIBERESPONSE() = default;
  explicit SUBSCRIBERESPONSE(const Error& error) : error(error) {}
  Error error;
};

}  // namespace tavorin::client
