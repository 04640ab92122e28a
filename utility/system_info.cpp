#include "utility/system_info.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/regex.hpp>

extern char** environ;

namespace utility {

namespace {

const std::array<std::string, 13>& OperatingSystemTexts() {
  static const std::array<std::string, 13> texts{"Windows 10",
                                                 "Windows 8",
                                                 "Windows 7",
                                                 "Windows Vista",
                                                 "Windows XP",
                                                 "Windows 2000",
                                                 "Unknown Windows",
                                                 "Windows Home Server",
                                                 "Windows Server 2016",
                                                 "Windows Server 2012",
                                                 "Windows Server 2008",
                                                 "Windows Server 2003",
                                                 "Linux"};
  return texts;
}

std::uint32_t MaskOfPrefix(unsigned prefix) { return prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix); }

// Prefix length of a socket netmask of either family: its leading one bits.
unsigned PrefixOf(const sockaddr* netmask) {
  if (netmask == nullptr) return 0;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (netmask->sa_family == AF_INET) {
    bytes = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(netmask)->sin_addr);
    size = 4;
  } else if (netmask->sa_family == AF_INET6) {
    bytes = reinterpret_cast<const sockaddr_in6*>(netmask)->sin6_addr.s6_addr;
    size = 16;
  }
  unsigned prefix = 0;
  for (std::size_t i = 0; i < size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((bytes[i] >> bit & 1) == 0) return prefix;
      ++prefix;
    }
  }
  return prefix;
}

// The parent of `pid` as /proc reports it (the field after the command name, which may itself hold
// spaces and parentheses); 0 when the process is gone or its entry cannot be read.
pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return 0;
  return static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));  // ") S 1234 ..."
}

bool DescendsFrom(pid_t pid, pid_t ancestor) {
  // Parent links end at the namespace's first process (1) or at a process that is gone (0); the bound
  // guards against a chain that changes while it is walked.
  for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
    pid = ParentOf(pid);
    if (pid == ancestor) return true;
  }
  return false;
}

// Every process below `root` now, from one pass over /proc.
std::vector<pid_t> DescendantsOf(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, parent)
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    if (pid > 0) parents.emplace_back(pid, ParentOf(pid));
  }
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == found[i]) found.push_back(pid);
    }
  }
  found.erase(found.begin());
  return found;
}

// A pidfd names one process, never a later one that reuses its number, so a signal sent through it
// cannot reach a stranger.
int OpenPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
bool SignalPidfd(int pidfd, int signal) { return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0; }

// Ends `pid` only while it still descends from `ancestor`: the relation is checked with the process
// pinned by its pidfd, so a number reused meanwhile is left alone.
void KillIfDescendant(pid_t pid, pid_t ancestor) {
  const int pidfd = OpenPidfd(pid);
  if (pidfd < 0) return;
  if (DescendsFrom(pid, ancestor)) SignalPidfd(pidfd, SIGKILL);
  ::close(pidfd);
}

// The job: processes that end when this one exits. Only descendants of this process ever join it.
struct Job {
  struct Member {
    pid_t pid;
    int pidfd;
  };
  std::mutex mutex;
  std::vector<Member> members;
  bool all_descendants = false;
};
Job& TheJob() {
  static auto* job = new Job;  // used by the exit hook, after static destruction
  return *job;
}

void EndJob() {
  Job& job = TheJob();
  std::lock_guard<std::mutex> lock(job.mutex);
  for (const Job::Member& member : job.members) {
    // Signal 0 through the pidfd: the process has not been reaped, so its number is still its own.
    if (SignalPidfd(member.pidfd, 0)) {
      // Its own descendants first: once it is gone they would no longer be found below it.
      for (const pid_t pid : DescendantsOf(member.pid)) KillIfDescendant(pid, member.pid);
      SignalPidfd(member.pidfd, SIGKILL);
    }
    ::close(member.pidfd);
  }
  job.members.clear();
  if (!job.all_descendants) return;
  // This process is a subreaper, so orphaned descendants stay below it; a few passes catch the
  // processes that were being forked while the previous pass ran.
  const pid_t self = ::getpid();
  for (int pass = 0; pass < 3; ++pass) {
    const std::vector<pid_t> descendants = DescendantsOf(self);
    if (descendants.empty()) break;
    for (const pid_t pid : descendants) KillIfDescendant(pid, self);
  }
}

}  // namespace

OPERATINGSYSTEM GetOperatingSystem() {
  // uname answers for the kernel that runs us; anything it cannot name still runs Linux.
  return OPERATINGSYSTEM_LINUX;
}

const std::string& ToString(OPERATINGSYSTEM os) {
  const auto value = static_cast<std::int32_t>(os);
  if (value < 0 || value > OPERATINGSYSTEM_LINUX) throw std::runtime_error("Invalid OPERATINGSYSTEM");
  return OperatingSystemTexts()[static_cast<std::size_t>(value)];
}

std::optional<OPERATINGSYSTEM> ToOperatingSystem(int value) {
  if (value < 0 || value > OPERATINGSYSTEM_LINUX) return std::nullopt;
  return static_cast<OPERATINGSYSTEM>(value);
}

bool IsWindows(OPERATINGSYSTEM os) {
  return os >= OPERATINGSYSTEM_WINDOWS10 && os <= OPERATINGSYSTEM_WINDOWSSERVER2003;
}
bool IsLinux(OPERATINGSYSTEM os) { return os == OPERATINGSYSTEM_LINUX; }
bool ReturnFalse() { return false; }

const std::string& GetArchitecture() {
  static const std::string architecture = [] {
#if defined(__x86_64__)
    return std::string("x64");
#else
    struct utsname name {};
    return ::uname(&name) == 0 ? std::string(name.machine) : std::string("unknown");
#endif
  }();
  return architecture;
}

const std::string& GetCompiler() {
#if defined(__clang__)
  static const std::string compiler = "Clang " + std::to_string(__clang_major__);
#elif defined(__GNUC__)
  static const std::string compiler = "GCC " + std::to_string(__GNUC__);
#else
  static const std::string compiler = "unknown";
#endif
  return compiler;
}

std::string GetComputerName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string GetUserName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_name != nullptr ? found->pw_name : "";
}

std::vector<std::string> GetEnvironmentVariables() {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) variables.emplace_back(*entry);
  return variables;
}

std::pair<int, std::vector<NETWORKADDRESS>> GetNetworkAddresses(bool exclude_link_local) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {1, {}};
  std::vector<NETWORKADDRESS> addresses;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    std::string text;
    bool unspecified_or_loopback = false;
    bool link_local = false;
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto& in = *reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      text = Ipv4AddressToString(in);
      const std::uint32_t host = ntohl(in.sin_addr.s_addr);
      unspecified_or_loopback = host == 0 || (host >> 24) == 127;
      link_local = text.rfind("169.254", 0) == 0;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto& in6 = *reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      text = Ipv6AddressToString(in6);
      unspecified_or_loopback = IN6_IS_ADDR_UNSPECIFIED(&in6.sin6_addr) || IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr);
      link_local = IN6_IS_ADDR_LINKLOCAL(&in6.sin6_addr);
    } else {
      continue;
    }
    if (!IsValidIpAddress(text) || unspecified_or_loopback || (exclude_link_local && link_local)) continue;
    addresses.emplace_back(a->ifa_name, text, PrefixLengthToNetmask(PrefixOf(a->ifa_netmask)));
  }
  ::freeifaddrs(list);
  return {0, std::move(addresses)};
}

std::string PrefixLengthToNetmask(unsigned prefix_length) {
  if (prefix_length > 32) return {};
  const std::uint32_t mask = MaskOfPrefix(prefix_length);
  return std::to_string(mask >> 24) + "." + std::to_string(mask >> 16 & 0xFF) + "." + std::to_string(mask >> 8 & 0xFF) +
         "." + std::to_string(mask & 0xFF);
}

int NetmaskToPrefixLength(std::uint32_t netmask) {
  int prefix = 0;
  while (prefix < 32 && (netmask >> (31 - prefix) & 1) != 0) ++prefix;
  return prefix;
}

bool IsValidNetmask(std::uint32_t netmask) {
  return netmask != 0 && netmask == MaskOfPrefix(static_cast<unsigned>(NetmaskToPrefixLength(netmask)));
}

bool IsAddressInSubnet(std::uint32_t address, std::uint32_t network, std::uint32_t mask) {
  return (network & mask) <= address && address <= (network | ~mask);
}

bool IsValidIpAddress(const std::string& text) {
  static const boost::regex pattern(
      R"(((^((([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\.){3}([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5]))$)|(^((([0-9A-Fa-f]{1,4}:){7}([0-9A-Fa-f]{1,4}|:))|(([0-9A-Fa-f]{1,4}:){6}(:[0-9A-Fa-f]{1,4}|((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3})|:))|(([0-9A-Fa-f]{1,4}:){5}(((:[0-9A-Fa-f]{1,4}){1,2})|:((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3})|:))|(([0-9A-Fa-f]{1,4}:){4}(((:[0-9A-Fa-f]{1,4}){1,3})|((:[0-9A-Fa-f]{1,4})?:((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}))|:))|(([0-9A-Fa-f]{1,4}:){3}(((:[0-9A-Fa-f]{1,4}){1,4})|((:[0-9A-Fa-f]{1,4}){0,2}:((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}))|:))|(([0-9A-Fa-f]{1,4}:){2}(((:[0-9A-Fa-f]{1,4}){1,5})|((:[0-9A-Fa-f]{1,4}){0,3}:((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}))|:))|(([0-9A-Fa-f]{1,4}:){1}(((:[0-9A-Fa-f]{1,4}){1,6})|((:[0-9A-Fa-f]{1,4}){0,4}:((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}))|:))|(:(((:[0-9A-Fa-f]{1,4}){1,7})|((:[0-9A-Fa-f]{1,4}){0,5}:((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}))|:)))(%\S+)?$)))");
  return boost::regex_match(text, pattern);
}

std::string Ipv4AddressToString(const sockaddr_in& address) {
  char text[22] = {};
  return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr ? text : "";
}

std::string Ipv6AddressToString(const sockaddr_in6& address) {
  char text[65] = {};
  return ::inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text) != nullptr ? text : "";
}

int KillChildrenOnClose(pid_t process) {
  const pid_t self = ::getpid();
  // Given this process: every descendant, present or future, belongs to the job; as a subreaper this
  // process inherits the orphans among them, so none escapes by losing its parent.
  if (process == self && ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
  static const int hooked = std::atexit(EndJob);
  if (hooked != 0) return 2;
  Job& job = TheJob();
  if (process == self) {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.all_descendants = true;
    return 0;
  }
  // Any other process must be a descendant of this one; it is pinned by a pidfd from now on.
  if (process <= 0) return 3;
  const int pidfd = OpenPidfd(process);
  if (pidfd < 0) return errno == ESRCH ? 3 : 1;
  if (!DescendsFrom(process, self)) {
    ::close(pidfd);
    return 3;
  }
  std::lock_guard<std::mutex> lock(job.mutex);
  job.members.push_back({process, pidfd});
  return 0;
}

void Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace utility
