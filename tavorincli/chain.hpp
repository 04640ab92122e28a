#pragma once
// The chain of completions that drives one command: connect, authentication nonce, authenticate, then
// the command's requests. Every path ends by setting the promise once, with the text to print and the
// program's exit code.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "sock/proxy_params.hpp"
#include "tavorincli/connection.hpp"

namespace cli {

enum Command { kAddFile = 0, kGetFiles = 1, kGetRecordings = 2 };

// Exit codes of tavorincli.
enum ExitCode {
  kExitSuccess = 0,
  kExitUsage = 1,               // the command line is malformed, or no command was given
  kExitInvalidOption = 2,       // "addfile requires path", "Invalid proxy type"
  kExitMissingOption = 3,       // "addfile requires filldisk or numchunks", "Invalid proxy parameters"
  kExitConnectFailed = 4,       // "Failed to connect"
  kExitNonceFailed = 5,         // "Failed to retrieve authentication nonce"
  kExitAuthenticateFailed = 6,  // "Failed to authenticate"
  kExitCommandFailed = 7,       // "Failed to add file: ...", "Failed to get files", "Failed to retrieve files",
                                // "Failed to get recordings"
  kExitTrustFile = 8,           // the file named by --cafile cannot be loaded
};

struct Outcome {
  std::string text;
  int exitCode = kExitSuccess;
};

// The user's name and password. The chain needs them up to the authentication request only: then it
// wipes them (and the holder wipes them when it goes), so that the password does not stay in memory for
// the rest of the command.
struct Credentials {
  Credentials() = default;
  Credentials(std::string username, std::string password)
      : username(std::move(username)), password(std::move(password)) {}
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  ~Credentials() { Wipe(); }
  // Overwrites both texts and leaves them empty.
  void Wipe();

  std::string username;
  std::string password;
};

struct ChainParameters {
  Command command = kGetFiles;
  std::string mountPoint;
  std::string path;
  bool fillDisk = false;
  std::uint64_t numChunks = 0;
  std::uint64_t chunkSize = 1048576;
  bool automount = true;
};

// Connects `connection` over TLS and runs the chain; `result` must outlive the chain. The credentials
// are wiped once the authentication request is queued, or when the chain ends before it.
void RunChain(const std::shared_ptr<Connection>& connection, const sock::ProxyParams& proxy, const std::string& host,
              std::uint16_t port, const ChainParameters& parameters, const std::shared_ptr<Credentials>& credentials,
              std::promise<Outcome>* result);

}  // namespace cli
