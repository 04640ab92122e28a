#include "testing/failing_malloc_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace testing_support {
namespace {

// What testing/failing_malloc.c reads as a request's head; the count file's path and the arguments follow,
// each ended by a NUL.
struct RunRequest {
  std::uint64_t nth;
  std::uint32_t from_nth;
  std::uint32_t in_digest;
  std::uint32_t argc;
};
constexpr std::size_t kRequestBytes = 1 << 16;
constexpr int kServerSocket = 3;  // the descriptor the server reads its requests from

bool Receive(int fd, int& value) {
  for (;;) {
    const ssize_t got = recv(fd, &value, sizeof value, 0);
    if (got < 0 && errno == EINTR) continue;
    return got == sizeof value;
  }
}

// A process of the program, loaded once, that forks a child for each run (FAILING_MALLOC_SERVE in
// testing/failing_malloc.c). One run at a time; it ends when its socket is closed.
class RunServer {
 public:
  RunServer(const std::string& preload, const std::string& program, const std::vector<std::string>& environment) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    std::vector<std::string> entries = environment;
    entries.push_back("LD_PRELOAD=" + preload);
    entries.push_back("FAILING_MALLOC_SERVE=" + std::to_string(kServerSocket));
    std::vector<std::string> child_environment = EnvironmentWith(entries);
    std::vector<char*> env;
    for (auto& text : child_environment) env.push_back(text.data());
    env.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kServerSocket);
    const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
      close(ends[0]);
      pid_ = -1;
      return;
    }
    socket_ = ends[0];
  }
  ~RunServer() {
    if (socket_ >= 0) close(socket_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  RunServer(const RunServer&) = delete;
  RunServer& operator=(const RunServer&) = delete;

  // False once the server is gone or out of step with this side (it is not used again then).
  bool Usable() const { return socket_ >= 0; }

  ProgramRun Run(const std::vector<std::string>& argv, MallocFailure failure, const std::string& count_file,
                 const ProgramLimits& limits) {
    ProgramRun run;
    std::string request(sizeof(RunRequest), '\0');
    const RunRequest head{failure.nth, failure.fromNth ? 1u : 0u, failure.inDigest ? 1u : 0u,
                          static_cast<std::uint32_t>(argv.size())};
    std::memcpy(request.data(), &head, sizeof head);
    request.append(count_file).push_back('\0');
    for (const auto& arg : argv) request.append(arg).push_back('\0');
    int out[2];
    int err[2];
    if (request.size() >= kRequestBytes || pipe2(out, O_CLOEXEC) != 0) return Failed(run, "no request");
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return Failed(run, "no pipe");
    }
    const int fds[2] = {out[1], err[1]};
    iovec part{request.data(), request.size()};
    char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    const bool sent = sendmsg(socket_, &message, MSG_NOSIGNAL) == ssize_t(request.size());
    close(out[1]);
    close(err[1]);
    int pid = -1;
    if (!sent || !Receive(socket_, pid) || pid <= 0) {
      close(out[0]);
      close(err[0]);
      return Failed(run, "the server started no run");
    }
    // The child is the server's and stays unreaped until its status has come: its pidfd names it alone.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    run = CollectProgram(
        out[0], err[0],
        [pidfd, pid] {
          if (pidfd >= 0) {
            syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
          } else {
            kill(pid, SIGKILL);  // without pidfds (a kernel before 5.3)
          }
        },
        [this] {
          int status = -1;
          if (!Receive(socket_, status)) Lose();
          return status;
        },
        limits);
    if (pidfd >= 0) close(pidfd);
    return run;
  }

 private:
  ProgramRun& Failed(ProgramRun& run, const std::string& why) {
    run.err = "cannot run through the server: " + why;
    Lose();
    return run;
  }
  void Lose() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
  }

  pid_t pid_ = -1;
  int socket_ = -1;
};

// The idle servers of each program (with its preloaded library and environment), taken by one run at a
// time and given back after it; they end with this process.
class RunServers {
 public:
  std::unique_ptr<RunServer> Take(const std::string& preload, const std::string& program,
                                  const std::vector<std::string>& environment) {
    const std::string key = Key(preload, program, environment);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = idle_.find(key);
      if (it != idle_.end()) {
        auto server = std::move(it->second);
        idle_.erase(it);
        return server;
      }
    }
    return std::make_unique<RunServer>(preload, program, environment);
  }
  void Give(const std::string& preload, const std::string& program, const std::vector<std::string>& environment,
            std::unique_ptr<RunServer> server) {
    if (!server->Usable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.emplace(Key(preload, program, environment), std::move(server));
  }

 private:
  static std::string Key(const std::string& preload, const std::string& program,
                         const std::vector<std::string>& environment) {
    // A process forked from this one (a death test) starts servers of its own.
    std::string key = std::to_string(getpid()) + '\0' + preload + '\0' + program;
    for (const auto& entry : environment) key += '\0' + entry;
    return key;
  }

  std::mutex mutex_;
  std::multimap<std::string, std::unique_ptr<RunServer>> idle_;
};

}  // namespace

FailingMallocRun RunWithFailingMalloc(const std::string& preload, const std::vector<std::string>& argv,
                                      MallocFailure failure, const ProgramLimits& limits) {
  static std::atomic<unsigned> runs{0};
  static RunServers servers;
  const std::string count_file = ::testing::TempDir() + "failing_malloc_count_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(runs.fetch_add(1));
  std::remove(count_file.c_str());
  FailingMallocRun result;
  if (limits.output == ProgramLimits::Output::kCollected) {
    auto server = servers.Take(preload, argv.at(0), limits.environment);
    result.run = server->Run(argv, failure, count_file, limits);
    servers.Give(preload, argv.at(0), limits.environment, std::move(server));
  } else {
    // In the child's environment only, so that the preloaded library applies to the program, not to this
    // process.
    ProgramLimits with_failure = limits;
    with_failure.environment.insert(with_failure.environment.end(),
                                    {"LD_PRELOAD=" + preload, "FAILING_MALLOC_NTH=" + std::to_string(failure.nth),
                                     std::string("FAILING_MALLOC_FROM=") + (failure.fromNth ? "1" : "0"),
                                     std::string("FAILING_MALLOC_IN_DIGEST=") + (failure.inDigest ? "1" : "0"),
                                     "FAILING_MALLOC_COUNT=" + count_file});
    result.run = RunProgram(argv, with_failure);
  }
  std::ifstream count(count_file);
  int failed = 0;
  if (count >> result.allocations >> failed) result.counted = true;
  result.failed = failed != 0;
  count.close();
  std::remove(count_file.c_str());
  return result;
}

}  // namespace testing_support
