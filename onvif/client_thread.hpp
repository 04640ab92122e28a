#pragma once
// Owns one ONVIF service client and the thread that drives it: the thread runs the client's Update,
// then waits on the client's transfers for at most 100 ms (a reply, a new request or Stop ends the
// wait early), so replies are read and delivered there as they arrive while the owner calls
// operations from its own thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "lockscope/lockscope.hpp"
#include "sock/proxy_params.hpp"
#include "utility/thread_name.hpp"

namespace onvif {

template <class ClientType>
class ClientThread {
 public:
  explicit ClientThread(std::shared_ptr<lockscope::Mutex> mutex)
      : client_(std::make_shared<ClientType>(std::move(mutex))) {}
  ClientThread(const ClientThread&) = delete;
  ClientThread& operator=(const ClientThread&) = delete;

  // Nothing may leave a destructor: a failure to stop is not reported (the process is ending or the
  // owner has moved on).
  virtual ~ClientThread() {
    try {
      Stop();
      client_->Destroy();
    } catch (...) {
    }
  }

  // Run on the polling thread before anything else and after its last pass: instrumentation, for
  // instance a test that makes the thread's allocations fail. Set before Init; both may be empty.
  using Hook = std::function<void()>;
  void SetThreadHooks(Hook onStart, Hook onStop) {
    onStart_ = std::move(onStart);
    onStop_ = std::move(onStop);
  }

  // The client's Init result; 0 means the polling thread runs. A thread that cannot be created
  // raises std::system_error, and the client's Init std::bad_alloc when memory runs out; either way
  // the client is torn down as by Destroy, so that nothing is left running and no request waits for a
  // thread that never came (a request made afterwards fails at once).
  virtual int Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                   const std::string& address, const std::string& userName, const std::string& password,
                   std::int32_t maxConcurrent, bool noWsSecurity, bool connectionClose) {
    Destroy();
    try {
      const int result = client_->Init(timeOffset, proxyParams, address, userName, password, maxConcurrent,
                                       noWsSecurity, connectionClose);
      if (result != 0) return result;
      running_ = true;
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      running_ = false;
      try {
        client_->Destroy();
      } catch (...) {  // the start's own failure is the one to report
      }
      throw;
    }
    return 0;
  }

  // No concurrency limit, WS-Security and connection reuse on.
  virtual int Init(std::optional<std::int64_t> timeOffset, const sock::ProxyParams& proxyParams,
                   const std::string& address, const std::string& userName, const std::string& password) {
    return Init(timeOffset, proxyParams, address, userName, password, 0, false, false);
  }

  // Stops the thread, then destroys the client's state (pending requests end with "Cancelled" in the
  // derived client).
  virtual void Destroy() {
    Stop();
    client_->Destroy();
  }

  std::shared_ptr<ClientType> client_;

 private:
  // No exception leaves the thread: the process would end. Whatever fails, the loop goes on, since
  // only it completes the requests that callers wait for.
  void Run() noexcept {
    RunHook(onStart_);
    try {
      utility::SetThreadName("onvif::ClientThread::Run");
    } catch (...) {  // the name is only a label for debuggers
    }
    while (running_) {
      try {
        client_->Update();
      } catch (const std::exception& e) {
        std::cerr << "onvif::ClientThread: Update threw: " << e.what() << std::endl;
      } catch (...) {
        std::cerr << "onvif::ClientThread: Update threw" << std::endl;
      }
      if (!running_) break;
      try {
        // At most 100 ms, so Update still runs that often when nothing happens.
        client_->Wait(std::chrono::milliseconds(100));
      } catch (...) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    RunHook(onStop_);
  }

  static void RunHook(const Hook& hook) noexcept {
    try {
      if (hook) hook();
    } catch (...) {
    }
  }

  void Stop() {
    if (!thread_.joinable()) return;
    running_ = false;
    client_->Wakeup();
    thread_.join();
  }

  std::thread thread_;
  std::atomic<bool> running_{false};
  Hook onStart_;
  Hook onStop_;
};

}  // namespace onvif
