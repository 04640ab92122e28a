#pragma once
// The gate between a callback-style request and its caller: the callback runs at most once and only
// while connected_ is set. The pending request holds the only strong reference; the caller gets a weak one.
#include <memory>

#include "lockscope/lockscope.hpp"

namespace tavorin::client {

class ConnectionBlock {
 public:
  ConnectionBlock() = default;
  explicit ConnectionBlock(bool connected) : connected_(connected) {}
  ConnectionBlock(const ConnectionBlock&) = delete;
  ConnectionBlock& operator=(const ConnectionBlock&) = delete;

  bool connected_ = false;
  lockscope::Mutex mutex_;
};

// Keeps the callback behind the handle from ever running; does nothing when the block is gone.
void Disconnect(const std::weak_ptr<ConnectionBlock>& handle);
// False when the block is gone.
bool IsConnected(const std::weak_ptr<ConnectionBlock>& handle);

}  // namespace tavorin::client
