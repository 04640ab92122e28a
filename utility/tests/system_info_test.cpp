/*
 * Checks the system information helpers: operating-system enumeration values and their names,
 * netmask and prefix arithmetic, IP address syntax and formatting, local interface addresses,
 * names and environment, and KillChildrenOnClose, which ties descendants of a process to that
 * process's life. The process tests fork helpers, pass process ids and results back through pipes,
 * and poll /proc to see whether a process has ended. A process that has exited but not been reaped
 * still counts as ended there.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "utility/system_info.hpp"

namespace {

using namespace utility;

// Packs four octets, most significant first, into one host-order value; for example Ip(255, 255,
// 255, 0) is 0xFFFFFF00.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

TEST(SystemInfo, OperatingSystemValues) {
  EXPECT_EQ(GetOperatingSystem(), OPERATINGSYSTEM_LINUX);
  EXPECT_EQ(ToString(OPERATINGSYSTEM_LINUX), "Linux");
  EXPECT_EQ(ToString(OPERATINGSYSTEM_WINDOWSHOMESERVER), "Windows Home Server");
  // Only values the enumeration holds convert; 13 and -1 lie outside it, while 11 maps to a
  // member.
  EXPECT_FALSE(ToOperatingSystem(13));
  EXPECT_FALSE(ToOperatingSystem(-1));
  EXPECT_EQ(ToOperatingSystem(11), OPERATINGSYSTEM_WINDOWSSERVER2003);
  try {
    ToString(static_cast<OPERATINGSYSTEM>(13));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid OPERATINGSYSTEM");
  }
  EXPECT_TRUE(IsWindows(OPERATINGSYSTEM_WINDOWSSERVER2003));
  EXPECT_FALSE(IsWindows(OPERATINGSYSTEM_LINUX));
  EXPECT_TRUE(IsLinux(OPERATINGSYSTEM_LINUX));
  EXPECT_FALSE(ReturnFalse());
}

TEST(SystemInfo, NetmaskArithmetic) {
  EXPECT_EQ(PrefixLengthToNetmask(0), "0.0.0.0");
  EXPECT_EQ(PrefixLengthToNetmask(1), "128.0.0.0");
  EXPECT_EQ(PrefixLengthToNetmask(24), "255.255.255.0");
  EXPECT_EQ(PrefixLengthToNetmask(32), "255.255.255.255");
  // Prefixes above 32 have no IPv4 mask and give an empty string.
  EXPECT_EQ(PrefixLengthToNetmask(33), "");
  EXPECT_EQ(PrefixLengthToNetmask(64), "");
  EXPECT_EQ(NetmaskToPrefixLength(Ip(255, 255, 255, 0)), 24);
  // The prefix is the count of leading one bits: 0xFFFF00FF stops at the first zero, so it counts
  // 16 even though later bits are set.
  EXPECT_EQ(NetmaskToPrefixLength(Ip(255, 255, 0, 255)), 16);
  EXPECT_EQ(NetmaskToPrefixLength(Ip(128, 0, 0, 0)), 1);
  EXPECT_EQ(NetmaskToPrefixLength(0), 0);
  EXPECT_EQ(NetmaskToPrefixLength(~0u), 32);
  EXPECT_TRUE(IsValidNetmask(Ip(255, 255, 255, 0)));
  EXPECT_TRUE(IsValidNetmask(~0u));
  EXPECT_FALSE(IsValidNetmask(Ip(255, 0, 255, 0)));
  EXPECT_FALSE(IsValidNetmask(Ip(127, 255, 255, 255)));
  EXPECT_FALSE(IsValidNetmask(0));
  EXPECT_TRUE(IsAddressInSubnet(Ip(192, 168, 1, 5), Ip(192, 168, 1, 0), Ip(255, 255, 255, 0)));
  EXPECT_FALSE(IsAddressInSubnet(Ip(192, 168, 2, 5), Ip(192, 168, 1, 0), Ip(255, 255, 255, 0)));
}

TEST(SystemInfo, IpAddressSyntax) {
  for (const char* good : {"192.168.1.1", "0.0.0.0", "::1", "fe80::1%12", "::ffff:10.0.0.1", "1:2:3:4:5:6:7:8", "::"}) {
    EXPECT_TRUE(IsValidIpAddress(good)) << good;
  }
  // Rejected forms include a leading zero in an octet, an octet above 255, three parts,
  // surrounding spaces, two "::" runs, empty text and an empty zone after "%".
  for (const char* bad : {"192.168.01.1", "256.1.1.1", "1.2.3", " 1.2.3.4", "1.2.3.4 ", "1::2::3", "", "fe80::1%"}) {
    EXPECT_FALSE(IsValidIpAddress(bad)) << bad;
  }
  sockaddr_in v4{};
  inet_pton(AF_INET, "10.1.2.3", &v4.sin_addr);
  EXPECT_EQ(Ipv4AddressToString(v4), "10.1.2.3");
  sockaddr_in6 v6{};
  inet_pton(AF_INET6, "fe80::0:1", &v6.sin6_addr);
  // The written form compresses runs of zero groups, so "fe80::0:1" comes back as "fe80::1".
  EXPECT_EQ(Ipv6AddressToString(v6), "fe80::1");
}

TEST(SystemInfo, LocalAddressesLeaveOutLoopbackAndOptionallyLinkLocal) {
  // Called once keeping link-local addresses and once leaving them out; the second list can only
  // be the same size or smaller.
  const auto [code, all] = GetNetworkAddresses(false);
  ASSERT_EQ(code, 0);
  const auto [code2, without] = GetNetworkAddresses(true);
  ASSERT_EQ(code2, 0);
  for (const NETWORKADDRESS& a : all) {
    EXPECT_TRUE(IsValidIpAddress(a.address)) << a.address;
    EXPECT_NE(a.address, "127.0.0.1");
    EXPECT_NE(a.address, "::1");
    EXPECT_FALSE(a.adapter.empty());
    // Addresses without a colon are IPv4, and each of those must carry a netmask.
    if (a.address.find(':') == std::string::npos) {
      EXPECT_NE(a.netmask, "") << a.address;
    }
  }
  for (const NETWORKADDRESS& a : without) {
    EXPECT_NE(a.address.rfind("169.254", 0), 0u) << a.address;
    EXPECT_NE(a.address.rfind("fe80:", 0), 0u) << a.address;
  }
  EXPECT_LE(without.size(), all.size());
}

TEST(SystemInfo, NamesAndEnvironment) {
  EXPECT_FALSE(GetComputerName().empty());
  EXPECT_FALSE(GetUserName().empty());
  ::setenv("TAVORIN_SYSTEM_INFO_TEST", "a=b", 1);
  const auto variables = GetEnvironmentVariables();
  EXPECT_NE(std::find(variables.begin(), variables.end(), "TAVORIN_SYSTEM_INFO_TEST=a=b"), variables.end());
  EXPECT_EQ(GetArchitecture(), "x64");
  EXPECT_FALSE(GetCompiler().empty());
}

// Whether `pid` has ended (gone, or a zombie nobody has reaped yet), waiting up to two seconds.
bool EndsSoon(pid_t pid) {
  // Polls 200 times with a 10 ms pause, which gives the two seconds; kill with signal 0 fails once
  // the pid no longer exists.
  for (int i = 0; i < 200; ++i) {
    if (::kill(pid, 0) != 0) return true;
    // The state letter follows the last ")" because the command name in parentheses may itself
    // contain ")"; close[2] skips ") " to reach it, and 'Z' marks a zombie.
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
      char buffer[512] = {};
      std::fread(buffer, 1, sizeof buffer - 1, f);
      std::fclose(f);
      const char* close = std::strrchr(buffer, ')');
      if (close != nullptr && close[2] == 'Z') return true;
    }
    Sleep(10);
  }
  return false;
}

// Reads one value of type T from a pipe and expects the whole value in a single read; a short read
// fails the test and leaves the rest zero.
template <class T>
T ReadFrom(int fd) {
  T value{};
  EXPECT_EQ(::read(fd, &value, sizeof value), static_cast<ssize_t>(sizeof value));
  return value;
}

TEST(SystemInfo, ProcessInTheJobEndsWhenItsParentExits) {
  // The parent here is a child of the test, so the test itself keeps running.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The forked "parent" joins its own child to the job and then exits normally, so the job's end
  // runs in that process rather than in the test.
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
      ::pause();
      ::_exit(0);
    }
    // The result and the sleeper's pid travel back to the test over the pipe, since the test
    // cannot see the forked process's memory.
    const int result = KillChildrenOnClose(sleeper);
    ::write(pipe_fds[1], &sleeper, sizeof sleeper);
    ::write(pipe_fds[1], &result, sizeof result);
    ::exit(0);  // a normal exit: the job ends the sleeper
  }
  const auto sleeper = ReadFrom<pid_t>(pipe_fds[0]);
  const auto result = ReadFrom<int>(pipe_fds[0]);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(parent, &status, 0), parent);
  EXPECT_EQ(result, 0);
  // Ending the parent must end the sleeper within two seconds; if not, it is killed here so no
  // stray process outlives the test.
  const bool gone = EndsSoon(sleeper);
  EXPECT_TRUE(gone);
  if (!gone) ::kill(sleeper, SIGKILL);
  // A pid that names no descendant of the caller is refused with 3.
  EXPECT_EQ(KillChildrenOnClose(999999999), 3);
}

TEST(SystemInfo, JobOfTheWholeProcessEndsItsDescendantsAndNothingElseOfItsGroup) {
  // As in a shell pipeline: `leader` and `neighbour` share a process group, but the neighbour is not
  // the leader's descendant. The leader's orphaned grandchild must end with it; the neighbour must not.
  int to_test[2];
  int to_leader[2];
  ASSERT_EQ(::pipe(to_test), 0);
  ASSERT_EQ(::pipe(to_leader), 0);
  const pid_t leader = ::fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    ::setpgid(0, 0);
    // The leader joins itself before forking, so every descendant created afterwards, including
    // the grandchild orphaned below, belongs to its job.
    const int result = KillChildrenOnClose(::getpid());
    const pid_t child = ::fork();
    if (child == 0) {
      const pid_t grandchild = ::fork();
      if (grandchild == 0) {
        ::pause();
        ::_exit(0);
      }
      ::write(to_test[1], &grandchild, sizeof grandchild);
      ::_exit(0);  // orphans the grandchild
    }
    ::waitpid(child, nullptr, 0);
    ::write(to_test[1], &result, sizeof result);
    // The leader waits for the test's signal byte so the neighbour is placed in its group before
    // it exits.
    char go = 0;
    ::read(to_leader[0], &go, 1);
    ::exit(0);  // a normal exit runs the job's end
  }
  const auto grandchild = ReadFrom<pid_t>(to_test[0]);
  const auto result = ReadFrom<int>(to_test[0]);
  // setpgid is called both in the neighbour and here in the test so the group is set whichever
  // process runs first.
  const pid_t neighbour = ::fork();
  ASSERT_GE(neighbour, 0);
  if (neighbour == 0) {
    ::setpgid(0, leader);
    ::pause();
    ::_exit(0);
  }
  ::setpgid(neighbour, leader);
  EXPECT_EQ(::getpgid(neighbour), leader);
  ::write(to_leader[1], "g", 1);
  ASSERT_EQ(::waitpid(leader, nullptr, 0), leader);
  for (const int fd : {to_test[0], to_test[1], to_leader[0], to_leader[1]}) ::close(fd);

  EXPECT_EQ(result, 0);
  const bool grandchild_gone = EndsSoon(grandchild);
  EXPECT_TRUE(grandchild_gone);
  if (!grandchild_gone) ::kill(grandchild, SIGKILL);
  // Gives any wrongly sent termination time to land before the neighbour is checked.
  Sleep(100);
  // WNOHANG returns 0 while the neighbour is still running, so 0 means it was left alone.
  EXPECT_EQ(::waitpid(neighbour, nullptr, WNOHANG), 0) << "the neighbour in the leader's group was ended";
  ::kill(neighbour, SIGKILL);
  ::waitpid(neighbour, nullptr, 0);
}

TEST(SystemInfo, OnlyDescendantsJoinTheJob) {
  // A process that is not below the caller (here the caller's own parent) is refused; the child ends
  // with _exit so that no exit hook runs whatever the answer.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The caller's own parent is above it, not below, so joining it must fail with the same 3.
    const int result = KillChildrenOnClose(::getppid());
    ::write(pipe_fds[1], &result, sizeof result);
    ::_exit(0);
  }
  EXPECT_EQ(ReadFrom<int>(pipe_fds[0]), 3);
  ::waitpid(child, nullptr, 0);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
