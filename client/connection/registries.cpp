/*
 * Builds one response registry per row of the operation table, plus the client-wide services over
 * them: the mutex and pending set that every registry shares, the sequence counter, pending
 * queries and cancellation. Sharing one pending set keeps a sequence number unique across all
 * request kinds. Most methods lock the shared mutex; CancelRegistry does not, and CancelAll calls
 * it while holding that mutex.
 */
#include "client/connection/registries.hpp"

#include <mutex>

#include "client/requests/operations.hpp"

namespace tavorin::client {

namespace {
std::shared_ptr<lockscope::Mutex> OwnMutexIfNone(std::shared_ptr<lockscope::Mutex> mutex) {
  if (mutex) return mutex;
  return std::make_shared<lockscope::Mutex>("tavorin::client::Client::mutex_");
}
}  // namespace

// The registries in the order of the operation table, which is also their order of destruction
// (reverse) when the client goes.
struct ClientRegistries::Storage {
#define TAVORIN_OPERATION(Operation, Response, ...) ResponseRegistry<Response> registry##Operation##_;
#include "client/requests/operations.def"
};

// Each registry is built with its row's timeout, the owner, the shared mutex and the pending set.
// mutex_ and pending_ are declared before storage_, so both exist when the registries take them.
ClientRegistries::ClientRegistries(RegistryOwner& owner, std::shared_ptr<lockscope::Mutex> mutex)
    : mutex_(OwnMutexIfNone(std::move(mutex))),
      storage_(new Storage{
#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, ...) {Timeout, owner, mutex_, &pending_},
#include "client/requests/operations.def"
      })
#define TAVORIN_OPERATION(Operation, ...) , registry##Operation##_(storage_->registry##Operation##_)
#include "client/requests/operations.def"
{
}

ClientRegistries::~ClientRegistries() = default;

std::uint16_t ClientRegistries::NextSequence() {
  std::lock_guard lock(*mutex_);
  // At most one full turn: should every number be pending, the counter simply moves on by one turn.
  for (int turn = 0; turn <= 0xFFFF; ++turn) {
    // The counter is 16-bit, so from 65535 it wraps to 0. If the counter is at 2 and 3 is pending,
    // it moves past 3 to 4.
    ++sequence_;
    if (!pending_.Contains(sequence_)) break;
  }
  return sequence_;
}

std::uint16_t ClientRegistries::CurrentSequence() const {
  std::lock_guard lock(*mutex_);
  return sequence_;
}

bool ClientRegistries::IsPending(std::uint16_t sequence) const {
  std::lock_guard lock(*mutex_);
  return pending_.Contains(sequence);
}

bool ClientRegistries::AnyPending() const {
  std::lock_guard lock(*mutex_);
  return !pending_.Empty();
}

std::size_t ClientRegistries::GetNumControlStreamRequests() const {
  std::lock_guard lock(*mutex_);
  return registryControlStream_.Size() + registryControlStream2_.Size() + registryControlStream3_.Size() +
         registryControlStream4_.Size();
}

void ClientRegistries::CancelRegistry(int index, const Error* reason) noexcept {
  switch (index) {
#define TAVORIN_OPERATION(Operation, ...)     \
  case RowNumber(OperationRow::Operation):    \
    registry##Operation##_.CancelAll(reason); \
    break;
#include "client/requests/operations.def"
    // An index outside the table cancels nothing.
    default:
      break;
  }
}

void ClientRegistries::CancelAll(const Error* reason) noexcept {
  std::lock_guard lock(*mutex_);
  for (int index : kCancelOrder) CancelRegistry(index, reason);
}

}  // namespace tavorin::client
