#include "testing/proxy_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// Binds port 0, reads back the chosen port, and closes the socket, so the port is free but not
// reserved. A result of 0 means failure.
std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof(address);
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool IsListening(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  // Nothing listening yet shows up as a refused connect, which gives false.
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

ChildProcess::~ChildProcess() { Stop(); }

std::string ChildProcess::Start(const std::vector<std::string>& argv, const std::string& log_path) {
  if (argv.empty()) return "nothing to start";
  if (::access(argv[0].c_str(), X_OK) != 0) {
    return argv[0] + " is not installed (scripts/install-deps installs it)";
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  // stdin comes from /dev/null, and stdout is appended to the log with stderr a copy of it, so
  // retries that use one log path add to the same file.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_init(&attributes);
  // A pgroup of 0 makes the child the leader of a new group whose id is its pid, so kill(-pid_)
  // reaches it and everything it starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored dispositions survive exec, so SIGTERM and SIGPIPE are reset to their defaults in the
  // child. That way Stop's SIGTERM can end it even if the test ignores these signals.
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns an error number rather than setting errno, and the message gives that
  // number.
  if (error != 0) return "cannot start " + argv[0] + ": " + std::to_string(error);
  pid_ = pid;
  return {};
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  // With WNOHANG, a child that is still running gives 0. Once it is reaped, its wait status stays
  // in status_ for the failure message.
  const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
  if (done == pid_) {
    // The program is gone, but helpers it started may still run in its group.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
    return false;
  }
  return true;
}

std::string ChildProcess::WaitUntilListening(std::uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // status_ is the raw wait status from waitpid, not the exit code.
    if (!Running()) return "the program ended with status " + std::to_string(status_);
    if (IsListening(port)) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "the program did not listen on port " + std::to_string(port) + " in time";
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  // Polls every 10 ms for up to grace, which is 2 s by default. After that it sends SIGKILL to the
  // group and waits without a limit to reap the child.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      ::kill(-pid_, SIGKILL);  // helpers left in the group
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, &status_, 0);
  pid_ = -1;
}

std::string FileTail(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  // A file that cannot be opened reads as empty. For example, with bytes at 2000, a 5000-byte file
  // gives its bytes 3000 to 4999.
  return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

}  // namespace testing_support
