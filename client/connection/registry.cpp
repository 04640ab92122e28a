#include <iostream>
#include <mutex>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "client/connection/registry.hpp"

namespace tavorin::client {

struct RegistryCore::Timer {
  explicit Timer(boost::asio::any_io_executor executor) : timer(std::move(executor)) {}
  boost::asio::steady_timer timer;
};

RegistryCore::RegistryCore(std::int32_t timeout, RegistryOwner& owner, std::shared_ptr<lockscope::Mutex> mutex,
                           PendingSequences* pending)
    : timeout_(timeout), client_(&owner), mutex_(std::move(mutex)), pending_(pending) {
  if (!mutex_) mutex_ = std::make_shared<lockscope::Mutex>("tavorin::client::ResponseRegistry::mutex_");
}

// Destroying the timer aborts its wait; the handler then finds a stale generation, or no owner.
RegistryCore::~RegistryCore() = default;

std::size_t RegistryCore::Size() const {
  std::lock_guard lock(*mutex_);
  return live_;
}

bool RegistryCore::IsPending(std::uint16_t sequence) const {
  std::lock_guard lock(*mutex_);
  for (const auto& slot : slots_) {
    if (slot.live && slot.sequence == sequence) return true;
  }
  return false;
}

void RegistryCore::Enter(std::uint16_t sequence, std::uint32_t record) {
  const auto start = Clock::now();
  // Counted from now, so that the elapsed time of a time-out is at least the time-out.
  const auto deadline = start + client_->ReplyTimeout(timeout_);
  slots_.push_back(Slot{sequence, true, record, start, deadline});
  ++live_;
  if (pending_) pending_->Add(sequence);
  // Deadlines mostly grow with the order, so the wait in progress usually stays as it is.
  if (deadline < armed_) Arm(deadline);
}

void RegistryCore::Arm(Clock::time_point deadline) {
  if (!timer_) timer_ = std::make_unique<Timer>(client_->GetExecutor());
  armed_ = deadline;
  timer_->timer.expires_at(deadline);  // aborts the wait in progress, if any
  // The handler holds the registry, a weak reference to the owner and the wait's generation, never a
  // request: it finds the due requests again under the mutex, or finds nothing.
  timer_->timer.async_wait([this, owner = client_->GetWeakOwner(), generation = ++generation_](
                               const boost::system::error_code& error) {
    if (error) return;  // aborted: the registry may be gone already
    if (auto alive = owner.lock()) OnTimer(error, generation);
  });
}

void RegistryCore::OnTimer(const boost::system::error_code& error, std::uint64_t generation) {
  if (error) return;  // aborted: replaced by a later wait, or the registry is going
  std::lock_guard lock(*mutex_);
  if (generation != generation_) return;  // a later wait has replaced this one
  armed_ = Clock::time_point::max();
  const auto now = Clock::now();
  auto next = Clock::time_point::max();
  for (auto it = slots_.begin(); it != slots_.end(); ++it) {
    if (!it->live) continue;
    if (it->deadline <= now) {
      const Slot due = *it;
      it->live = false;
      Forget(due);
      End(due, Ending::kTimedOut);
      // One unanswered request ends the connection: every other request is cancelled.
      client_->Destroy();
      return;
    }
    if (it->deadline < next) next = it->deadline;
  }
  if (next != Clock::time_point::max()) Arm(next);
}

void RegistryCore::Forget(const Slot& slot) {
  --live_;
  if (pending_) pending_->Remove(slot.sequence);
  Trim();
}

void RegistryCore::Trim() {
  while (!slots_.empty() && !slots_.front().live) slots_.pop_front();
  while (!slots_.empty() && !slots_.back().live) slots_.pop_back();
}

bool RegistryCore::TakeOut(std::uint16_t sequence, Slot& taken) {
  for (auto& slot : slots_) {
    if (slot.live && slot.sequence == sequence) {
      taken = slot;
      slot.live = false;
      Forget(taken);
      return true;
    }
  }
  return false;
}

bool RegistryCore::TakeNewest(Slot& taken) {
  if (slots_.empty()) return false;  // Trim keeps a live slot at each end of a non-empty order
  taken = slots_.back();
  slots_.pop_back();
  Forget(taken);
  return true;
}

void RegistryCore::PostToOwner(std::function<void()> delivery) {
  boost::asio::post(client_->GetExecutor(), [owner = client_->GetWeakOwner(), delivery = std::move(delivery)]() {
    if (auto alive = owner.lock()) delivery();
  });
}

void ReportCallbackFailure(std::string_view response, const char* what) noexcept {
  try {
    std::cerr << "tavorin::client: callback for " << response << " threw: " << what << std::endl;
  } catch (...) {
  }
}

}  // namespace tavorin::client
