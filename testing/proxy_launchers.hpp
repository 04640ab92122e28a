#pragma once
// Real proxies started by the socket-layer tests on loopback, each in a temporary directory of its own.
// Start() returns an empty text on success and otherwise why the proxy could not be started, so that
// a test fails with that message (a missing program is a failure: scripts/install-deps installs them).
#include <cstdint>
#include <string>
#include <vector>

#include "testing/capture_stdout.hpp"
#include "testing/proxy_process.hpp"

namespace testing_support {

// squid as an HTTP CONNECT proxy demanding Digest authentication (helper digest_file_auth with a
// plain "user:password" file). CONNECT is allowed only to the listed destination ports; any other
// destination gets 403.
class SquidProxy {
 public:
  struct Options {
    std::string username;
    std::string password;
    std::string realm = "tavorin-test";
    std::vector<std::uint16_t> allowed_ports;
  };
  SquidProxy() = default;
  ~SquidProxy();
  std::string Start(const Options& options);
  std::uint16_t Port() const { return port_; }
  std::string AccessLog() const;
  std::string CacheLog() const;

 private:
  TempDir dir_;
  ChildProcess process_;
  std::uint16_t port_ = 0;
};

// microsocks as a SOCKS5 proxy, with user name and password authentication when a user name is given.
class MicrosocksProxy {
 public:
  MicrosocksProxy() = default;
  ~MicrosocksProxy();
  std::string Start(const std::string& username = {}, const std::string& password = {});
  std::uint16_t Port() const { return port_; }

 private:
  TempDir dir_;
  ChildProcess process_;
  std::uint16_t port_ = 0;
};

}  // namespace testing_support
