#pragma once
// Every operation, in both call styles, with a sample value for each argument (non-empty texts and
// lists, non-default numbers): its frame reaches the server, its body (if any) is a well-formed table of
// its request type, and the server's success reply completes the request with code 0. The sample login
// is refused, so Authenticate completes with the server's refusal instead. The operations are spread over
// the round_trip_test_<n>.cpp units by their row, so that no unit compiles them all.
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "client/connection/tests/client_core_fixture.hpp"
#include "client/requests/operations.hpp"
#include "testing/sample_values.hpp"

namespace tavorin::client::core_tests {

inline constexpr std::size_t kRoundTripUnits = 3;

struct RoundTripCase {
  const char* name;
  Error (*future)(TestClient&);
  Error (*callback)(TestClient&);
};

// The cases of the operations whose row leaves remainder Unit. The calls are generic in the client, so
// that the rows of other units are never instantiated here.
template <std::size_t Unit>
std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
#define TAVORIN_REQUEST(Op, Params, Args)                                                                            \
  if constexpr (RowNumber(OperationRow::Op) % kRoundTripUnits == Unit) {                                             \
    cases.push_back(                                                                                                 \
        RoundTripCase{#Op,                                                                                           \
                      [](auto& c) {                                                                                  \
                        return testing_samples::CallWithSamples<void Params>(                                        \
                            [&](const auto&... a) { return c.Op(a...).get().error; });                               \
                      },                                                                                             \
                      [](auto& c) {                                                                                  \
                        return testing_samples::CallWithSamples<void Params>([&](const auto&... a) {                 \
                          auto done = std::make_shared<std::promise<Error>>();                                       \
                          c.Op(a..., [done](std::chrono::nanoseconds, const auto& r) { done->set_value(r.error); }); \
                          return done->get_future().get();                                                           \
                        });                                                                                          \
                      }});                                                                                           \
  }
#include "client/requests/requests.def"
  return cases;
}

template <std::size_t Unit>
void RunRoundTrips(TestClient& client) {
  const auto cases = RoundTripCases<Unit>();
  EXPECT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const Error expected = std::string_view(c.name) == "Authenticate" ? Error(3, "Invalid credentials") : Error();
    EXPECT_EQ(c.future(client), expected) << c.name;
    EXPECT_EQ(c.callback(client), expected) << c.name;
  }
}

}  // namespace tavorin::client::core_tests

// One unit's test: its own server and connection, then its operations.
#define TAVORIN_ROUND_TRIP_UNIT(Unit)                              \
  namespace tavorin::client::core_tests {                          \
  static_assert(Unit < kRoundTripUnits);                           \
  TEST_F(ClientCore, EveryOperationRoundTripsInBothStyles##Unit) { \
    StartServer({});                                               \
    ASSERT_FALSE(Connect());                                       \
    RunRoundTrips<Unit>(*client_);                                 \
  }                                                                \
  }
