/*
 * Starts the proxy programs with ChildProcess, each in a TempDir of its own and on a port from
 * FreeLoopbackPort. Another process can take that port before the proxy binds it, so each Start
 * makes up to three attempts. Each attempt picks a port, writes any configuration, starts the
 * program, waits until the port accepts connections, and stops the child if it fails. On failure,
 * the returned text holds the last reason followed by the tail of the program's logs.
 */
#include "testing/proxy_launchers.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace testing_support {
namespace {

constexpr const char* kSquid = "/usr/sbin/squid";
constexpr const char* kDigestHelper = "/usr/lib/squid/digest_file_auth";
constexpr const char* kMicrosocks = "/usr/bin/microsocks";
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr int kStartAttempts = 3;  // a free port can be taken by someone else before the proxy binds it

bool WriteFile(const std::string& path, const std::string& text) {
  // trunc makes a retry replace the file. The result is false if opening or writing failed.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// squid drops root privileges to its effective user, which must be able to write its logs and pid file
// and read the password file in the temporary directory.
void HandOverTo(const std::string& user, const std::string& dir) {
  // Only root can chown, and an unknown user name leaves the files as they are.
  if (::geteuid() != 0) return;
  const passwd* entry = ::getpwnam(user.c_str());
  if (entry == nullptr) return;
  std::error_code ignored;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir, ignored)) {
    // A file that cannot be handed over is skipped, and the loop goes on with the rest.
    if (::chown(item.path().c_str(), entry->pw_uid, entry->pw_gid) != 0) continue;
  }
  if (::chown(dir.c_str(), entry->pw_uid, entry->pw_gid) != 0) return;
}

}  // namespace

SquidProxy::~SquidProxy() { process_.Stop(); }

std::string SquidProxy::Start(const Options& options) {
  // ChildProcess::Start checks only argv[0], so the helper named in the configuration is checked
  // here.
  if (::access(kDigestHelper, X_OK) != 0) {
    return std::string(kDigestHelper) + " is not installed (scripts/install-deps installs squid)";
  }
  const std::string dir = dir_.Path();
  // Writes one "user:password" line, the plain format the header describes for the helper's file.
  if (!WriteFile(dir + "/passwd", options.username + ":" + options.password + "\n")) return "cannot write passwd";
  std::string failure;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    port_ = FreeLoopbackPort();
    std::string conf;
    conf += "http_port 127.0.0.1:" + std::to_string(port_) + "\n";
    conf += "pid_filename " + dir + "/squid.pid\n";
    conf += "cache_log " + dir + "/cache.log\n";
    conf += "access_log stdio:" + dir + "/access.log\n";
    conf += "cache_store_log none\n";
    conf += "coredump_dir " + dir + "\n";
    conf += "cache deny all\n";
    conf += "cache_mem 4 MB\n";
    conf += "pinger_enable off\n";
    conf += "dns_nameservers 127.0.0.1\n";  // never ask a resolver off this machine
    conf += "shutdown_lifetime 0 seconds\n";
    conf += "visible_hostname tavorin-test\n";
    // Only as root is the effective user set to proxy. That is the user the directory is handed to
    // below.
    if (::geteuid() == 0) conf += "cache_effective_user proxy\n";
    conf += "auth_param digest program " + std::string(kDigestHelper) + " " + dir + "/passwd\n";
    conf += "auth_param digest children 1 startup=1 idle=1\n";
    conf += "auth_param digest realm " + options.realm + "\n";
    conf += "acl authed proxy_auth REQUIRED\n";
    conf += "acl allowed_ports port";
    for (const auto port : options.allowed_ports) {
      conf += ' ';
      conf += std::to_string(port);
    }
    // With no ports listed, the acl holds port 1 alone, so CONNECT is allowed to that port only.
    if (options.allowed_ports.empty()) conf += " 1";
    conf += "\n";
    conf += "http_access deny !authed\n";
    conf += "http_access allow CONNECT allowed_ports\n";
    conf += "http_access deny all\n";
    if (!WriteFile(dir + "/squid.conf", conf)) return "cannot write squid.conf";
    ::chmod(dir.c_str(), 0755);
    HandOverTo("proxy", dir);
    // -N keeps the proxy in the foreground, so the spawned pid is the process that ChildProcess
    // waits for and stops.
    failure = process_.Start({kSquid, "-N", "-f", dir + "/squid.conf"}, dir + "/squid.out");
    // A failure to spawn returns at once, because another port would not change it.
    if (!failure.empty()) return failure;
    failure = process_.WaitUntilListening(port_, kStartLimit);
    if (failure.empty()) return {};
    // Stops the failed try before the next port is picked.
    process_.Stop();
  }
  return "squid: " + failure + "\n" + FileTail(dir + "/squid.out") + FileTail(dir + "/cache.log");
}

std::string SquidProxy::AccessLog() const { return FileTail(dir_.Path() + "/access.log", 100000); }
std::string SquidProxy::CacheLog() const { return FileTail(dir_.Path() + "/cache.log", 100000); }

MicrosocksProxy::~MicrosocksProxy() { process_.Stop(); }

std::string MicrosocksProxy::Start(const std::string& username, const std::string& password) {
  std::string failure;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv{kMicrosocks, "-i", "127.0.0.1", "-p", std::to_string(port_)};
    // With no user name, the proxy starts without authentication.
    if (!username.empty()) argv.insert(argv.end(), {"-u", username, "-P", password});
    failure = process_.Start(argv, dir_.Path() + "/microsocks.out");
    if (!failure.empty()) return failure;
    failure = process_.WaitUntilListening(port_, kStartLimit);
    if (failure.empty()) return {};
    process_.Stop();
  }
  return "microsocks: " + failure + "\n" + FileTail(dir_.Path() + "/microsocks.out");
}

}  // namespace testing_support
