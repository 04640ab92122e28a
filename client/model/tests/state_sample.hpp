#pragma once
// A server state for the state tests: every scalar off its default, every list holding an element and
// every optional present. Test helper; any thread.
#include <cstdint>
#include <vector>

#include "client/model/server_state.hpp"

namespace tavorin::client::testing_state {

// A state with every scalar off its default, every list holding an element and every optional present
// (compiled once, in state_sample.cpp: building it is a large function).
ServerState FullState();

// `state` written as the body of a SUBSCRIBE reply.
std::vector<std::uint8_t> Bytes(const ServerState& state);

}  // namespace tavorin::client::testing_state
