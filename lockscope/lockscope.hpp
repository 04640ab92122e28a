#pragma once
// Named recursive mutexes and the process-wide lock trees from which lock-order cycles (potential
// deadlocks) are reported.
//
// The mutex accepts a name so that owners document what they lock ("cli::Connection::mutex_"), but it
// records no acquisitions: locking is that of a plain recursive mutex. The reports work on whatever a
// recorder puts into the thread list of GraphStatics; with nothing recorded they print only headings.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lockscope {

class Mutex {
 public:
  Mutex() = default;
  explicit Mutex(const char* /*name*/) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// One acquisition in a lock tree: the mutex and what was taken while it was held, in acquisition order.
struct LockNode {
  std::uint64_t id_ = 0;
  const char* name_ = nullptr;
  std::vector<LockNode> children_;
};

// Process-wide state: one root per thread, whose children are the mutexes that thread took while
// holding none. The roots' own id and name are unused.
struct GraphStatics {
  std::mutex mutex_;
  std::vector<LockNode> threads_;
};

// A vertex of the lock-order graph built for one report.
struct GraphNode {
  std::uint64_t id_ = 0;
  std::vector<GraphNode*> edges_;
};

std::shared_ptr<GraphStatics> GetGraphStatics();

void PrintMutexNames();
void PrintThreads();
void PrintPotentialDeadlocks();
void RemoveRecursiveLocks();

}  // namespace lockscope
