#pragma once
// The registries of one server client, one per row of the operation table, with the client-wide
// pieces built on them: the shared mutex, the 16-bit sequence counter, cancellation in the tear-down
// order and routing of a reply's message type to its registry. The client embeds one of these and
// hands it a RegistryOwner of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "client/connection/registry.hpp"

namespace tavorin::client {

class ClientRegistries {
 public:
  // Without a mutex from the owner, the client makes its own: registries are never used unlocked.
  ClientRegistries(RegistryOwner& owner, std::shared_ptr<lockscope::Mutex> mutex);
  ~ClientRegistries();
  ClientRegistries(const ClientRegistries&) = delete;
  ClientRegistries& operator=(const ClientRegistries&) = delete;

  lockscope::Mutex& GetMutex() const { return *mutex_; }
  const std::shared_ptr<lockscope::Mutex>& GetSharedMutex() const { return mutex_; }

  // Advances the counter (65535 wraps to 0) to the next number that no registry still has pending, so
  // that a reply or a timer can never complete a request it does not belong to.
  std::uint16_t NextSequence();
  std::uint16_t CurrentSequence() const;
  bool IsPending(std::uint16_t sequence) const;
  bool AnyPending() const;

  std::size_t GetNumControlStreamRequests() const;
  // Every registry's CancelAll, in the order of the tear-down, with `reason` when one is given. Never throws.
  void CancelAll(const Error* reason = nullptr) noexcept;
  // CancelAll of one registry, by its 1-based index in the operation table.
  void CancelRegistry(int index, const Error* reason = nullptr) noexcept;

  // Calls f(registry) with the registry that waits for replies of this message type; false when no
  // request uses the type (a pushed message).
  template <class F>
  bool ForMessageType(std::uint16_t type, F&& f) {
    switch (type) {
#define TAVORIN_OPERATION(Operation, Response, Request, Type, ...) \
  case Type:                                                       \
    f(registry##Operation##_);                                     \
    return true;
#include "client/requests/operations.def"
      default:
        return false;
    }
  }

 private:
  struct Storage;

  std::shared_ptr<lockscope::Mutex> mutex_;  // declared first: outlives every registry
  std::uint16_t sequence_ = 0;
  PendingSequences pending_;  // kept by the registries, which it outlives
  // The registries themselves, defined in registries.cpp: a unit that includes this header instantiates
  // the class of only the registries it uses.
  std::unique_ptr<Storage> storage_;

 public:
  // Each registry by the name of its operation (it lives in storage_).
#define TAVORIN_OPERATION(Operation, Response, ...) ResponseRegistry<Response>& registry##Operation##_;
#include "client/requests/operations.def"
};

}  // namespace tavorin::client
