#pragma once
// What the machine and its network are: operating system, host and user names, environment, local
// addresses and IPv4 netmask arithmetic, children that end with their parent, and a plain sleep. Linux
// stands in for the platform calls (uname, gethostname, getpwuid_r, environ, getifaddrs, prctl). No
// shared mutable state: every function may run on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <sys/types.h>

namespace utility {

// Suspends the calling thread for the given milliseconds (none for 0 or less).
void Sleep(int milliseconds);

}  // namespace utility
