#include "utility/io_service_pool.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <openssl/err.h>

#include <boost/asio/error.hpp>

#include "utility/openssl_setup.hpp"
#include "utility/thread_name.hpp"
#include "utility/thrown.hpp"

namespace utility {

namespace {

std::atomic<std::uint64_t> reported_throws{0};
// LostWork::Unclaimed's reason, under its mutex (an error code is two words).
std::mutex unclaimed_mutex;
boost::system::error_code unclaimed_reason;

void Unclaim(const boost::system::error_code& reason) noexcept {
  const std::lock_guard<std::mutex> lock(unclaimed_mutex);
  unclaimed_reason = reason;
}

// What was lost on this thread and waits for the reason: oldest first.
thread_local LostWork* lost_first = nullptr;
thread_local LostWork* lost_last = nullptr;

// A throw that no lost work claimed. Never throws: without memory for the report, the count still grows.
void Report(const char* what, const char* exception) noexcept {
  ++reported_throws;
  try {
    if (exception != nullptr) {
      std::cerr << "utility::IoServicePool " << what << " threw: " << exception << std::endl;
    } else {
      std::cerr << "utility::IoServicePool " << what << " threw an unknown exception" << std::endl;
    }
  } catch (...) {
  }
}

// Runs one step of a worker or of the shutdown, reporting on standard error (standard output carries
// the program's results) instead of ending the process when a user handler or hook throws. Returns false when something
// was thrown, so that loops can resume.
template <typename Step>
bool RunReported(const char* what, Step&& step) {
  try {
    step();
    // Lost without a throw reaching here (its catcher kept the reason): nothing more specific can be
    // said of it.
    LostWork::HandOver(boost::asio::error::operation_aborted);
    return true;
  } catch (const std::exception& e) {
    const auto reason = ThrownError();
    if (!LostWork::HandOver(reason)) {
      Unclaim(reason);
      Report(what, e.what());
    }
  } catch (...) {
    const auto reason = ThrownError();
    if (!LostWork::HandOver(reason)) {
      Unclaim(reason);
      Report(what, nullptr);
    }
  }
  return false;
}

void CallHook(const IoServicePool::Hook& hook, const char* what) {
  // An empty hook means "nothing to do": calling it would throw std::bad_function_call on a worker.
  if (hook) RunReported(what, hook);
}

}  // namespace

void LostWork::File(LostWork* work) noexcept {
  work->next_ = nullptr;
  if (lost_last != nullptr) {
    lost_last->next_ = work;
  } else {
    lost_first = work;
  }
  lost_last = work;
}

bool LostWork::HandOver(const boost::system::error_code& reason) noexcept {
  if (lost_first == nullptr) return false;
  // Taken off the thread first: what a lost work's ending loses in turn is filed anew and handed over too.
  while (LostWork* work = lost_first) {
    lost_first = work->next_;
    if (lost_first == nullptr) lost_last = nullptr;
    work->Lost(reason);
  }
  return true;
}

boost::system::error_code LostWork::Unclaimed() noexcept {
  const std::lock_guard<std::mutex> lock(unclaimed_mutex);
  return unclaimed_reason;
}

ProcessorPinning ProcessorPinning::System() {
  ProcessorPinning pinning;
  pinning.processor_count = [] {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 1U;
  };
  pinning.pin = [](std::thread& thread, unsigned processor) {
    cpu_set_t* set = CPU_ALLOC(processor + 1);
    if (set == nullptr) return false;
    const std::size_t size = CPU_ALLOC_SIZE(processor + 1);
    CPU_ZERO_S(size, set);
    CPU_SET_S(processor, size, set);
    const int result = pthread_setaffinity_np(thread.native_handle(), size, set);
    CPU_FREE(set);
    return result == 0;
  };
  return pinning;
}

IoServicePool::IoServicePool(std::size_t num_io_services, std::size_t threads_per_io_service,
                             const Hook& on_thread_start, const Hook& on_thread_stop, const ProcessorPinning& pinning) {
  if (num_io_services == 0) throw std::runtime_error("Invalid number of ioservices");
  if (threads_per_io_service == 0) throw std::runtime_error("Invalid number of ioservice threads");

  const unsigned processors = pinning.processor_count ? pinning.processor_count() : 1U;
  io_services_.reserve(num_io_services);
  unsigned processor = 0;
  std::uint64_t number = 0;
  try {
    for (std::size_t i = 0; i < num_io_services; ++i) {
      auto entry = std::make_unique<Entry>();
      entry->io_context = std::make_unique<boost::asio::io_context>();
      entry->work = std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          entry->io_context->get_executor());
      entry->threads.reserve(threads_per_io_service);
      Entry* current = entry.get();
      io_services_.push_back(std::move(entry));

      for (std::size_t t = 0; t < threads_per_io_service; ++t) {
        current->threads.emplace_back(&IoServicePool::Run, on_thread_start, on_thread_stop, number++, current);
        if (pinning.pin && !pinning.pin(current->threads.back(), processor)) {
          std::cout << "IoServicePool::IoServicePool() SetThreadAffinityMask failed " << processor << std::endl;
        }
      }
      processor = processor + 1 < processors ? processor + 1 : 0;
    }
  } catch (...) {
    // Threads already started must be stopped and joined: a joinable std::thread destroyed during the
    // unwinding would end the process.
    Destroy();
    throw;
  }
}

std::uint64_t IoServicePool::ReportedThrows() { return reported_throws.load(); }

IoServicePool::~IoServicePool() { Destroy(); }

boost::asio::io_context& IoServicePool::GetIoService() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (io_services_.empty()) throw std::runtime_error("IoServicePool used after Destroy");
  const std::size_t index = next_ < io_services_.size() ? static_cast<std::size_t>(next_) : 0;
  next_ = index + 1;
  return *io_services_[index]->io_context;
}

void IoServicePool::Destroy() {
  for (auto& entry : io_services_) {
    if (entry->work) entry->work->reset();
  }
  for (auto& entry : io_services_) entry->io_context->stop();
  for (auto& entry : io_services_) {
    for (auto& thread : entry->threads) {
      if (thread.joinable()) thread.join();
    }
  }
  // Handlers that became ready while the contexts were stopping still run, here on the caller's thread.
  for (auto& entry : io_services_) {
    entry->io_context->restart();
    while (!RunReported("handler", [&] { entry->io_context->poll(); })) {
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  io_services_.clear();
}

void IoServicePool::Run(const Hook& on_start, const Hook& on_stop, std::uint64_t number, Entry* entry) {
  // The name only serves debuggers and process listings: a worker whose name cannot be made (no
  // memory for the text) runs unnamed rather than ending the process.
  try {
    SetThreadName("utility::IoServicePool::IoServicePool" + std::to_string(number));
  } catch (...) {
  }
  // OpenSSL makes a thread's error queue on the thread's first use of it and reports nothing on that
  // thread when that allocation fails: a TLS step that fails later for want of memory then queues no
  // reason, and reads as a success or as a wait for more input (which never comes: the bytes that came
  // were dropped). Made here, before any handler, while memory is there; not on a library whose own
  // set-up failed (the first use of OpenSSL sets it up), which its users find and report themselves.
  if (OpenSslSetUp()) ERR_clear_error();
  CallHook(on_start, "thread-start hook");
  // A handler that throws is reported and the context keeps running; run() resumes where it stopped.
  while (!RunReported("handler", [&] { entry->io_context->run(); })) {
  }
  CallHook(on_stop, "thread-stop hook");
}

}  // namespace utility
