/*
 * Both functions reach a ConnectionBlock through a weak handle, read or clear connected_ only
 * under the block's mutex, and leave a block that has expired alone.
 */
#include "client/connection/connection_block.hpp"

#include <mutex>

namespace tavorin::client {

void Disconnect(const std::weak_ptr<ConnectionBlock>& handle) {
  if (auto block = handle.lock()) {
    std::lock_guard lock(block->mutex_);
    block->connected_ = false;
  }
}

bool IsConnected(const std::weak_ptr<ConnectionBlock>& handle) {
  if (auto block = handle.lock()) {
    std::lock_guard lock(block->mutex_);
    return block->connected_;
  }
  return false;
}

}  // namespace tavorin::client
