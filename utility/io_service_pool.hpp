#pragma once
// A fixed set of asio io contexts, each run by its own worker threads pinned to one processor, handed out
// in turn to the objects that need one.
//
// A throw out of a handler does not always belong to a handler of the pool's users: Boost.Asio's own
// steps allocate too (posting a completion to a strand, starting the next write of a TLS operation), and
// when they throw, the user's handler is destroyed without running. Whatever the user had in flight
// there is then lost unless its owner hears of it: an owner whose handler is destroyed unrun while a throw
// unwinds files a LostWork on that thread, and whoever catches the throw (a worker of the pool, or the
// owner's own guard) hands it the reason. The worker reports only a throw that nobody claimed.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace utility {

// Pins a worker thread to one processor; returns false when the system refused. Injectable so that
// the placement can be observed in tests on any machine.
struct ProcessorPinning {
  std::function<unsigned()> processor_count;
  std::function<bool(std::thread&, unsigned processor)> pin;
  static ProcessorPinning System();
};

// Work whose completion was lost in a throw, waiting on its thread for the throw's reason.
class LostWork {
 public:
  // Files `work` on the calling thread (no memory needed). It must stay alive until it is handed a reason;
  // it is handed one exactly once.
  static void File(LostWork* work) noexcept;
  // Hands `reason` to everything filed on the calling thread, oldest first; false when nothing was filed.
  // Call it where a throw is caught.
  static bool HandOver(const boost::system::error_code& reason) noexcept;
  // The reason of the last throw that reached a worker of any pool with nothing filed to claim it; empty
  // when there was none. Work destroyed unrun without a throw in flight may have been left behind by it
  // (Boost.Asio queued a handler on a strand, then the throw kept the strand from being scheduled).
  static boost::system::error_code Unclaimed() noexcept;

 protected:
  LostWork() = default;
  ~LostWork() = default;
  // Ends the lost work with `reason`; it may destroy this object.
  virtual void Lost(const boost::system::error_code& reason) noexcept = 0;

 private:
  LostWork* next_ = nullptr;
};

class IoServicePool {
 public:
  using Hook = std::function<void()>;

  // Starts num_io_services contexts with threads_per_io_service workers each; every worker makes its
  // OpenSSL error queue (while memory is there) and runs on_thread_start before its first handler and on_thread_stop
  // after its context has stopped (an empty hook is skipped). Throws std::runtime_error for a zero count and
  // std::system_error when a thread cannot be started (the workers already started are shut down first). A handler that
  // throws hands the reason to the work it lost (LostWork); a throw that nobody claims, and a hook's, is reported on
  // standard error. Either way the worker carries on.
  IoServicePool(std::size_t num_io_services, std::size_t threads_per_io_service, const Hook& on_thread_start,
                const Hook& on_thread_stop, const ProcessorPinning& pinning = ProcessorPinning::System());
  ~IoServicePool();
  IoServicePool(const IoServicePool&) = delete;
  IoServicePool& operator=(const IoServicePool&) = delete;

  // How often a handler or hook has thrown into a worker of any pool of this process and nobody claimed
  // it: the report of a last resort, which the pool's users are meant never to reach (they end what a
  // throw belongs to).
  static std::uint64_t ReportedThrows();

  // The next context in turn; throws std::runtime_error once the pool has been destroyed.
  boost::asio::io_context& GetIoService();
  // Releases the work guards, stops the contexts, joins the workers and runs what became ready meanwhile
  // on the calling thread. Safe to call more than once; must not be called from one of the pool's workers.
  void Destroy();

 private:
  struct Entry {
    std::unique_ptr<boost::asio::io_context> io_context;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::vector<std::thread> threads;
  };
  // Each thread runs this on its own copies of the hooks (std::thread copies its arguments).
  static void Run(const Hook& on_start, const Hook& on_stop, std::uint64_t number, Entry* entry);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> io_services_;
  std::uint64_t next_ = 0;
};

}  // namespace utility
