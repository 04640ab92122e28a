/*
 * Runs a program until it connects to a loopback listener that never answers, then reads that
 * child's arguments from /proc, the way other local users see them. RunProgram's stopWhen callback
 * polls the listener; on the first pending connection it finds the child by parent id and
 * executable and reads its cmdline. The run then ends, and the pending connections are accepted
 * and closed, so that each run starts with none.
 */
#include "testing/silent_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"

namespace testing_support {

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The arguments of this process's child that runs `program`: RunProgram keeps the child's id to
// itself, so the child is found among the processes whose parent this one is.
std::optional<std::vector<std::string>> ChildArguments(const std::filesystem::path& program) {
  const std::string parent = std::to_string(getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Entries such as "self" or "sys" are skipped; only numeric names are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // /proc/PID/stat: "PID (NAME) STATE PPID ...", where NAME may hold spaces and parentheses.
    const std::string stat = FileText(entry.path() / "stat");
    // The last ')' is searched for because the name itself may hold ')'. The fields after it are
    // the state, then the parent's id.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    std::string ppid;
    if (!(fields >> state >> ppid) || ppid != parent) continue;
    // If the process has ended or its exe link cannot be read, `error` is set, equivalent returns
    // false, and the entry is skipped.
    if (!std::filesystem::equivalent(std::filesystem::read_symlink(entry.path() / "exe", error), program, error)) {
      continue;
    }
    // The arguments, each ended by a NUL byte.
    std::vector<std::string> arguments;
    std::istringstream text(FileText(entry.path() / "cmdline"));
    // getline with '\0' as the delimiter splits on the NUL that ends each argument. The final NUL
    // yields no empty extra argument.
    for (std::string argument; std::getline(text, argument, '\0');) arguments.push_back(argument);
    return arguments;
  }
  // nullopt is returned when no child of this process runs `program`, for instance when it has
  // already exited.
  return std::nullopt;
}

}  // namespace

// If socket, bind, listen or getsockname fails, port_ stays 0. Binding port 0 lets the system
// choose the port, and getsockname then reads it back.
SilentPeer::SilentPeer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && listen(listener_, 8) == 0 &&
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

SilentPeer::~SilentPeer() {
  if (listener_ >= 0) close(listener_);
}

std::vector<std::string> SilentPeer::ArgumentsWhenConnected(const std::vector<std::string>& start,
                                                            const std::vector<std::string>& more) {
  std::vector<std::string> argv = start;
  argv.insert(argv.end(), more.begin(), more.end());
  std::optional<std::vector<std::string>> arguments;
  ProgramLimits limits;
  limits.stopWhen = [&](const std::string&) {
    // A zero timeout keeps the poll from blocking. POLLIN on a listening socket means a connection
    // is waiting to be accepted.
    pollfd pending = {listener_, POLLIN, 0};
    if (poll(&pending, 1, 0) <= 0) return false;
    // The arguments are read here, while the child still lives, before the run ends it.
    arguments = ChildArguments(argv.front());
    return true;
  };
  const ProgramRun run = RunProgram(argv, limits);
  // The connections of this run go, so that the next run starts with none pending.
  for (pollfd pending = {listener_, POLLIN, 0}; poll(&pending, 1, 0) > 0;) close(accept(listener_, nullptr, nullptr));
  if (!arguments) return {"[not connected]", run.out + run.err};
  // When the shown arguments do not begin with `start`, the whole list is returned, so the
  // comparison shows everything the process list holds.
  if (arguments->size() < start.size() || !std::equal(start.begin(), start.end(), arguments->begin())) {
    return *arguments;
  }
  // Example: start {prog, --host, x}, shown {prog, --host, x, --password, ********} gives
  // {--password, ********}.
  return std::vector<std::string>(arguments->begin() + static_cast<std::ptrdiff_t>(start.size()), arguments->end());
}

void ExpectPasswordsHidden(SilentPeer& peer, const std::vector<std::string>& direct,
                           const std::vector<std::string>& proxied) {
  struct Case {
    const std::vector<std::string>& start;
    std::vector<std::string> given;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {direct, {"--password", "Zebra-42"}, {"--password", "********"}},
      {direct, {"--pass=Zebra-42"}, {"--pass=********"}},
      {proxied, {"--proxypassword", "Zebra-42"}, {"--proxypassword", "********"}},
      // By position, not by value: the same text given to another option stays.
      {proxied, {"--proxypa=Zebra-42", "--username", "Zebra-42"}, {"--proxypa=********", "--username", "Zebra-42"}},
  };
  // Each case is a run of its own, with one spelling of the option, and only the password's value
  // is expected masked.
  for (const Case& c : cases) EXPECT_EQ(peer.ArgumentsWhenConnected(c.start, c.given), c.shown);
}

}  // namespace testing_support
