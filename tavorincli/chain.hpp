#pragma once
// The chain of completions that drives one command: connect, authentication nonce, authenticate, then
// the command's requests. The steps run on the client's threads and write the command's text to the
// output as they go; every path, a step that throws included, ends the run once: its last text and a
// line end are written and the promise is set with that text and the program's exit code.
#include <cstdint>
#include <future>
#include <memory>
#include <ostream>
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
                                // "Failed to get recordings", "Failed to write the output"
  kExitTrustFile = 8,           // the file named by --cafile cannot be loaded
};

// How a run ended: its last text (already written to the output; empty after a listing) and the exit code.
struct Outcome {
  std::string text;
  int exitCode = kExitSuccess;
};

// Where a run writes its text, and the promise it sets once when it ends. Both must outlive the chain's
// requests; the stream is written from the client's threads only until the promise is set.
struct ChainOutput {
  std::ostream* out = nullptr;
  std::promise<Outcome>* result = nullptr;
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

// Connects `connection` over TLS and runs the chain. The credentials are wiped once the authentication
// request is queued, or when the chain ends before it. Throws nothing: a failure ends the run.
void RunChain(const std::shared_ptr<Connection>& connection, const sock::ProxyParams& proxy, const std::string& host,
              std::uint16_t port, const ChainParameters& parameters, const std::shared_ptr<Credentials>& credentials,
              const ChainOutput& output);

}  // namespace cli
