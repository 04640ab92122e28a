#include "testing/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits) {
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  raw.reserve(args.size() + 1);
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  ProgramRun run;
  int out[2];
  int err[2];
  if (pipe(out) != 0) return run;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  if (limits.output == ProgramLimits::Output::kClosed) {
    close(out[0]);
    out[0] = -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (limits.output == ProgramLimits::Output::kFullDisk) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (out[0] >= 0) posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    if (out[0] >= 0) close(out[0]);
    close(err[0]);
    run.err = "cannot start " + args[0];
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + limits.limit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  // The reader of the output is gone from the start, or once it has its bytes.
  const auto close_output = [&] {
    if (fds[0].fd >= 0) close(fds[0].fd);
    fds[0].fd = -1;
    --open;
  };
  if (limits.output == ProgramLimits::Output::kFullDisk || limits.output == ProgramLimits::Output::kClosed) {
    close_output();
  }
  bool killed = false;
  while (open > 0) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      killed = true;
      run.err += "\n[killed after " + std::to_string(limits.limit.count() / 1000) + " s]";
    }
    if (!killed && limits.stopWhen && limits.stopWhen(run.out)) {
      kill(pid, SIGKILL);
      killed = true;
      run.stopped = true;
    }
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      if (i == 0 && limits.output == ProgramLimits::Output::kHead && run.out.size() >= limits.headBytes) {
        close_output();
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace testing_support
