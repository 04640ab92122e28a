#pragma once
// Reply bodies of the fake server that instantiate the largest table maps, in a unit of their own so
// that fake_server.cpp stays cheap to compile. Stateless; callable from any thread.
#include <string>
#include <vector>

#include "client/model/server_state.hpp"

namespace testing_support {

// The GETSTATE reply for `state` (the snapshot members and its position).
std::string GetStateReplyBody(const tavorin::client::ServerState& state);
// The GETRECEIVERS reply for `receivers` (FilesReplyBody and RecordingsReplyBody are defined beside it).
std::string ReceiversReplyBody(const std::vector<tavorin::client::Receiver>& receivers);

}  // namespace testing_support
