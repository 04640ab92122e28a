// The server-state values copied, moved and assigned: a copy shares nothing with its source.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "client/model/server_state.hpp"
#include "client/model/tests/state_sample.hpp"

namespace tavorin::client {
namespace {

using testing_state::FullState;

// Copies, moves and assignments of the state values: the copy owns every text and list (mutating or
// destroying the source leaves it intact; ASan reports any shared buffer).
template <class T>
class StateValueCopyTest : public ::testing::Test {};

template <class T>
T Filled() {
  ServerState s = FullState();
  if constexpr (std::is_same_v<T, ServerState>) {
    return s;
  } else if constexpr (std::is_same_v<T, HardwareStats>) {
    return *s.hardwareStats;
  } else {
    T value{};
    value.text1 = s.text1;
    value.recordings = s.recordings;
    value.layouts = s.layouts;
    value.location = s.location;
    return value;
  }
}

template <class T>
std::string Probe(const T& value) {
  if constexpr (std::is_same_v<T, HardwareStats>)
    return value.devices.empty() ? "" : value.devices[0].text1;
  else
    return value.text1 + (value.recordings.empty() ? "" : value.recordings[0].name);
}

template <class T>
void Scribble(T& value) {
  if constexpr (std::is_same_v<T, HardwareStats>) {
    value.devices[0].text1.assign(64, 'x');
  } else {
    value.text1.assign(64, 'x');
    value.recordings[0].name.assign(64, 'y');
  }
}

using StateValues = ::testing::Types<SUBSCRIBERESPONSE, GETSTATERESPONSE, ServerState, StateSnapshot, HardwareStats>;
TYPED_TEST_SUITE(StateValueCopyTest, StateValues);

TYPED_TEST(StateValueCopyTest, CopiesShareNothing) {
  auto source = std::make_unique<TypeParam>(Filled<TypeParam>());
  const std::string original = Probe(*source);
  ASSERT_FALSE(original.empty());

  TypeParam copied(*source);
  TypeParam assigned;
  assigned = *source;
  Scribble(*source);
  EXPECT_EQ(Probe(copied), original);
  EXPECT_EQ(Probe(assigned), original);

  TypeParam moved(std::move(copied));
  TypeParam move_assigned;
  move_assigned = std::move(assigned);
  source.reset();
  EXPECT_EQ(Probe(moved), original);
  EXPECT_EQ(Probe(move_assigned), original);
  move_assigned = moved;  // assignment over a filled value
  moved = TypeParam();
  EXPECT_EQ(Probe(move_assigned), original);
}

}  // namespace
}  // namespace tavorin::client
