#include <iostream>
#include <mutex>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "client/connection/registry.hpp"
#include "utility/thrown.hpp"

namespace tavorin::client {

struct RegistryCore::Timer {
  explicit Timer(const boost::asio::any_io_executor& executor) : timer(executor) {}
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
  return by_sequence_.count(sequence) != 0;
}

bool RegistryCore::TimerArmed() const {
  std::lock_guard lock(*mutex_);
  return armed_ != Clock::time_point::max();
}

void RegistryCore::Enter(std::uint16_t sequence, std::uint32_t record) {
  const auto start = Clock::now();
  // Counted from now, so that the elapsed time of a time-out is at least the time-out.
  const auto deadline = start + client_->ReplyTimeout(timeout_);
  // Everything that allocates comes before the request is linked in.
  if (nodes_.size() <= record) nodes_.resize(record + 1);
  if (!timer_) timer_ = std::make_unique<Timer>(client_->GetExecutor());
  const auto [chain, first] = by_sequence_.try_emplace(sequence, Chain{record, record});
  nodes_[record] = Node{Slot{sequence, record, start, deadline}, newest_, kNone, kNone};
  if (newest_ != kNone) {
    nodes_[newest_].newer = record;
  } else {
    oldest_ = record;
  }
  newest_ = record;
  if (!first) {
    nodes_[chain->second.last].next_same = record;
    chain->second.last = record;
  }
  ++live_;
  if (pending_) pending_->Add(sequence);
  // Deadlines mostly grow with the order, so the wait in progress usually stays as it is.
  if (deadline < armed_) {
    try {
      Arm(deadline);
    } catch (...) {
      // Not entered after all; the requests already pending get their wait again from the next one.
      Remove(record);
      throw;
    }
  }
}

void RegistryCore::Arm(Clock::time_point deadline) {
  // Setting the expiry aborts the wait in progress; until the new wait is started there is none.
  armed_ = Clock::time_point::max();
  ++generation_;
  timer_->timer.expires_at(deadline);
  // The handler holds the registry, a weak reference to the owner and the wait's generation, never a
  // request: it finds the due requests again under the mutex, or finds nothing.
  timer_->timer.async_wait(
      [this, owner = client_->GetWeakOwner(), generation = generation_](const boost::system::error_code& error) {
        if (error) return;  // aborted: the registry may be gone already
        if (auto alive = owner.lock()) OnTimer(error, generation);
      });
  armed_ = deadline;
}

void RegistryCore::Disarm() {
  if (armed_ == Clock::time_point::max()) return;
  armed_ = Clock::time_point::max();
  ++generation_;  // a wait that already ended and is queued finds itself replaced
  timer_->timer.cancel();
}

void RegistryCore::OnTimer(const boost::system::error_code& error, std::uint64_t generation) {
  if (error) return;  // aborted: replaced by a later wait, or the registry is going
  std::lock_guard lock(*mutex_);
  if (generation != generation_) return;  // a later wait has replaced this one
  armed_ = Clock::time_point::max();
  const auto now = Clock::now();
  auto next = Clock::time_point::max();
  for (std::uint32_t record = oldest_; record != kNone; record = nodes_[record].newer) {
    const Slot& slot = nodes_[record].slot;
    if (slot.deadline <= now) {
      const Slot due = Remove(record);
      End(due, EndingError(kErrorTimeout, kTextTimeout));
      // One unanswered request ends the connection: every other request is cancelled.
      client_->Destroy();
      return;
    }
    if (slot.deadline < next) next = slot.deadline;
  }
  if (next == Clock::time_point::max()) return;
  try {
    Arm(next);
  } catch (...) {
    // Without a wait the requests left would have no deadline: they end now, with the reason.
    client_->Fail(utility::ThrownError());
  }
}

RegistryCore::Slot RegistryCore::Remove(std::uint32_t record) {
  Node& node = nodes_[record];
  if (node.older != kNone) {
    nodes_[node.older].newer = node.newer;
  } else {
    oldest_ = node.newer;
  }
  if (node.newer != kNone) {
    nodes_[node.newer].older = node.older;
  } else {
    newest_ = node.older;
  }
  const auto chain = by_sequence_.find(node.slot.sequence);
  if (chain->second.first == record) {
    if (node.next_same == kNone) {
      by_sequence_.erase(chain);
    } else {
      chain->second.first = node.next_same;
    }
  } else {
    // Not the first of its chain: a chain is longer than one only after the counter wrapped.
    std::uint32_t before = chain->second.first;
    while (nodes_[before].next_same != record) before = nodes_[before].next_same;
    nodes_[before].next_same = node.next_same;
    if (chain->second.last == record) chain->second.last = before;
  }
  --live_;
  if (pending_) pending_->Remove(node.slot.sequence);
  if (live_ == 0) Disarm();
  return node.slot;
}

bool RegistryCore::TakeOut(std::uint16_t sequence, Slot& taken) {
  const auto chain = by_sequence_.find(sequence);
  if (chain == by_sequence_.end()) return false;
  taken = Remove(chain->second.first);
  return true;
}

bool RegistryCore::TakeNewest(Slot& taken) {
  if (newest_ == kNone) return false;
  taken = Remove(newest_);
  return true;
}

void RegistryCore::PostToOwner(std::function<void()> delivery) {
  boost::asio::post(client_->GetExecutor(), [owner = client_->GetWeakOwner(), delivery = std::move(delivery)]() {
    if (auto alive = owner.lock()) delivery();
  });
}

Error EndingError(int code, const char* text) noexcept {
  try {
    return Error(code, text);
  } catch (...) {
    Error bare;
    bare.code = static_cast<std::int16_t>(code);
    return bare;
  }
}

void ReportCallbackFailure(std::string_view response, const char* what) noexcept {
  try {
    std::cerr << "tavorin::client: callback for " << response << " threw: " << what << std::endl;
  } catch (...) {
  }
}

}  // namespace tavorin::client
