/*
 * Starts a child with posix_spawn, puts its standard output and error on pipes, and reads both
 * pipes until they close while checking the time limit and stopWhen. RunProgram builds argv and
 * the environment as null-ended pointer arrays, sets up the child's descriptors, and hands the
 * read ends to CollectProgram. It also passes two closures, one that kills with SIGKILL and one
 * that waits. CollectProgram can also serve a child started elsewhere, and it takes the exit code
 * from the wait status only after both pipes have closed.
 */
#include "testing/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string_view>

extern char** environ;

namespace testing_support {
namespace {

// Builds the null-terminated char* array that exec expects. The pointers point into `texts`, so
// `texts` must outlive the result and must not be resized.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  raw.reserve(texts.size() + 1);
  for (auto& text : texts) raw.push_back(text.data());
  raw.push_back(nullptr);
  return raw;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> environment = entries;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    const std::size_t equals = text.find('=');
    // The name keeps its '=', so an entry "PATH=..." replaces PATH but not PATHEXT; for example,
    // "HOME=/root" gives the prefix "HOME=". A variable without '=' is matched by its whole text.
    const std::string_view name = equals == std::string_view::npos ? text : text.substr(0, equals + 1);
    const bool replaced =
        std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) { return entry.starts_with(name); });
    if (!replaced) environment.emplace_back(text);
  }
  return environment;
}

ProgramRun CollectProgram(int out, int err, const std::function<void()>& kill_child,
                          const std::function<int()>& wait_child, const ProgramLimits& limits) {
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + limits.limit;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  // With out at -1 (kClosed), only the error pipe counts as open. poll skips an entry whose fd is
  // negative.
  int open = out >= 0 ? 2 : 1;
  // The reader of the output is gone once it has its bytes.
  const auto close_output = [&] {
    close(fds[0].fd);
    fds[0].fd = -1;
    --open;
  };
  bool killed = false;
  while (open > 0) {
    // The kill is done only once. Reading goes on afterwards until the pipes reach end of file.
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      kill_child();
      killed = true;
      // limit is in milliseconds, so 60000 gives "[killed after 60 s]". The division truncates, so
      // 1500 ms shows as 1 s.
      run.err += "\n[killed after " + std::to_string(limits.limit.count() / 1000) + " s]";
    }
    if (!killed && limits.stopWhen && limits.stopWhen(run.out)) {
      kill_child();
      killed = true;
      run.stopped = true;
    }
    // The 100 ms timeout makes the deadline and stopWhen checks run at least that often, even when
    // the child writes nothing.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      // End of file and a read error both count as the pipe being closed.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      // kHead closes the read end once at least headBytes have been read, so the child's later
      // writes to stdout fail. out can end up longer than headBytes by the rest of the last read.
      if (i == 0 && limits.output == ProgramLimits::Output::kHead && run.out.size() >= limits.headBytes) {
        close_output();
      }
    }
  }
  const int status = wait_child();
  // A -1 from wait_child gives -1, and a normal exit gives its code. A signal gives 128 plus the
  // signal number, so the deadline's SIGKILL gives 137.
  run.exitCode = status < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits) {
  std::vector<std::string> args = argv;
  const std::vector<char*> raw = Pointers(args);
  std::vector<std::string> environment = EnvironmentWith(limits.environment);
  const std::vector<char*> child_environment = Pointers(environment);
  ProgramRun run;
  // Close-on-exec, so that a child started by another thread at the same time holds no end of them
  // (its reader would wait for that child's end too); the child's own copies are made by dup2.
  int out[2];
  int err[2];
  // If a pipe cannot be made, the result has exitCode -1 and empty output.
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  // Closing the read end before the spawn makes every write the child makes to stdout fail from
  // the start.
  if (limits.output == ProgramLimits::Output::kClosed) {
    close(out[0]);
    out[0] = -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (limits.output == ProgramLimits::Output::kFullDisk) {
    // Standard output goes to /dev/full, where every write fails for lack of space. The unused
    // stdout pipe is closed after the spawn.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), child_environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so that a read returns end of file once every holder of those
  // ends has closed them.
  close(out[1]);
  close(err[1]);
  if (limits.output == ProgramLimits::Output::kFullDisk && out[0] >= 0) {
    close(out[0]);
    out[0] = -1;
  }
  // No child exists here, so nothing is waited for.
  if (spawned != 0) {
    if (out[0] >= 0) close(out[0]);
    close(err[0]);
    run.err = "cannot start " + args[0];
    return run;
  }
  return CollectProgram(
      out[0], err[0], [pid] { kill(pid, SIGKILL); },
      [pid] {
        int status = 0;
        return waitpid(pid, &status, 0) == pid ? status : -1;
      },
      limits);
}

}  // namespace testing_support
