#pragma once
// What the machine and its network are: operating system, host and user names, environment, local
// addresses and IPv4 netmask arithmetic, children that end with their parent, and a plain sleep. Linux
// stands in for the platform calls (uname, gethostname, getpwuid_r, environ, getifaddrs, a subreaper and
// pidfds). No shared mutable state apart from the job of KillChildrenOnClose: every function may run on
// any thread.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <netinet/in.h>

namespace utility {

enum OPERATINGSYSTEM : std::int32_t {
  OPERATINGSYSTEM_WINDOWS10 = 0,
  OPERATINGSYSTEM_WINDOWS8 = 1,
  OPERATINGSYSTEM_WINDOWS7 = 2,
  OPERATINGSYSTEM_WINDOWSVISTA = 3,
  OPERATINGSYSTEM_WINDOWSXP = 4,
  OPERATINGSYSTEM_WINDOWS2000 = 5,
  OPERATINGSYSTEM_UNKNOWNWINDOWS = 6,
  OPERATINGSYSTEM_WINDOWSHOMESERVER = 7,
  OPERATINGSYSTEM_WINDOWSSERVER2016 = 8,
  OPERATINGSYSTEM_WINDOWSSERVER2012 = 9,
  OPERATINGSYSTEM_WINDOWSSERVER2008 = 10,
  OPERATINGSYSTEM_WINDOWSSERVER2003 = 11,
  OPERATINGSYSTEM_LINUX = 12,
};

// The running system: Linux here.
OPERATINGSYSTEM GetOperatingSystem();
// Throws std::runtime_error("Invalid OPERATINGSYSTEM") for a value without a name.
const std::string& ToString(OPERATINGSYSTEM os);
std::optional<OPERATINGSYSTEM> ToOperatingSystem(int value);
bool IsWindows(OPERATINGSYSTEM os);
bool IsLinux(OPERATINGSYSTEM os);
bool ReturnFalse();
// The build's processor architecture ("x64" for x86-64) and compiler ("GCC 12" and the like).
const std::string& GetArchitecture();
const std::string& GetCompiler();

// The host's name (gethostname), empty on failure.
std::string GetComputerName();
// The effective user's login name (getpwuid_r), empty on failure.
std::string GetUserName();
// One "NAME=value" entry per variable of the process's environment.
std::vector<std::string> GetEnvironmentVariables();

struct NETWORKADDRESS {
  NETWORKADDRESS(std::string adapter, std::string address, std::string netmask)
      : adapter(std::move(adapter)), address(std::move(address)), netmask(std::move(netmask)) {}
  std::string adapter;  // interface name
  std::string address;  // standard text form
  std::string netmask;  // dotted, or empty for a prefix longer than 32
  bool operator==(const NETWORKADDRESS&) const = default;
};

// The local unicast addresses (not unspecified, not loopback; link-local ones only when asked for):
// {0, addresses} or {1, none} when the interfaces cannot be listed.
std::pair<int, std::vector<NETWORKADDRESS>> GetNetworkAddresses(bool exclude_link_local);

// IPv4 values are host-order 32-bit numbers (first octet in the top byte).
std::string PrefixLengthToNetmask(unsigned prefix_length);
int NetmaskToPrefixLength(std::uint32_t netmask);
bool IsValidNetmask(std::uint32_t netmask);
bool IsAddressInSubnet(std::uint32_t address, std::uint32_t network, std::uint32_t mask);
// Whole-text match: dotted-quad IPv4 without leading zeros, or IPv6 (full, compressed or with an
// embedded IPv4 address), optionally followed by "%" and a zone.
bool IsValidIpAddress(const std::string& text);
std::string Ipv4AddressToString(const sockaddr_in& address);
std::string Ipv6AddressToString(const sockaddr_in6& address);

// Makes `process` end when this process exits normally (exit or a return from main): 0 ok, 1 no job
// (the kernel offers no pidfd or subreaper), 2 the exit hook cannot be set, 3 no such process or not a
// descendant of this process. Other processes, even of the same process group (the rest of a shell
// pipeline), are left alone.
// Given this process's own id, every process below this one at exit ends, whether started before or
// after the call. For that this process becomes a child subreaper for the rest of its life: a
// descendant whose parent ends is re-parented to this process instead of to init, and so stays below
// it. Such adopted orphans are this process's children from then on: it must reap them (waitpid) when
// they end, as it reaps its own, or they stay zombies until it exits.
// Given a descendant, that process and the processes still below it at exit end (one that was orphaned
// before and re-parented elsewhere is no longer below it and is left alone). It is held by a pidfd, so
// a process that later reuses its number is never signalled.
int KillChildrenOnClose(pid_t process);

// Suspends the calling thread for the given milliseconds (none for 0 or less).
void Sleep(int milliseconds);

}  // namespace utility
