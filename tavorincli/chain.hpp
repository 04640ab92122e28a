#pragma once
// The chain of completions that drives one command: connect, authentication nonce, authenticate, then
// the command's requests. The steps run on the client's threads and write the command's text to the
// output as they go; every path, a step that throws included, ends the run once: its last line is
// written and the promise is set with that line and the program's exit code. A step that throws ends
// as a refusal of the reply it was handling does, with ": " and the reason after that step's line.
#include <cstdint>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "client/connection/client.hpp"
#include "sock/proxy_params.hpp"
#include "tavorincli/connection.hpp"
#include "utility/io_service_pool.hpp"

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
                                // "Failed to get recordings", "Failed to write the output" (standard error)
  kExitTrustFile = 8,           // the file named by --cafile cannot be loaded
};

// How a run ended: its last text (already written to the output; empty after a listing) and the exit code.
struct Outcome {
  std::string text;
  int exitCode = kExitSuccess;
};

// Where a run writes its text, and the promise it sets once when it ends. All must outlive the chain's
// requests; the streams are written from the client's threads only until the promise is set. The last
// line goes to `errors` instead when `out` cannot take it (none when null); a run that succeeded but
// could not write all of its text ends with "Failed to write the output" there, and exit code 7.
struct ChainOutput {
  std::ostream* out = nullptr;
  std::promise<Outcome>* result = nullptr;
  std::ostream* errors = nullptr;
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

// What one run of the program needs once its command line has been checked.
struct RunSettings {
  sock::ProxyParams proxy;
  std::string host = "127.0.0.1";
  std::uint16_t port = 9854;
  ChainParameters parameters;
  tavorin::client::TlsSettings tls;
  // Run by every I/O thread before its first handler and after its last one; may be empty.
  utility::IoServicePool::Hook onThreadStart;
  utility::IoServicePool::Hook onThreadStop;
};

// The program's run: starts the I/O threads and the connection, runs the chain, waits for its end and
// tears down. A failure before the chain starts (the threads, the connection or its TLS context cannot
// be made) ends the run with "Failed to connect: " and the reason, a trust file that cannot be loaded
// with "Failed to load CA file FILE". Writes the run's one last line as RunChain does (`errors` when
// `out` cannot take it) and returns its exit code. Throws nothing.
int RunCommand(const RunSettings& settings, const std::shared_ptr<Credentials>& credentials, std::ostream& out,
               std::ostream& errors) noexcept;

// Once a run's last line is written and flushed, the process ends with that line's exit code whatever
// reaches std::terminate afterwards (a library's destructor that throws while the I/O threads are torn
// down): installs a terminate handler that exits with it at once, without unwinding or the destructors
// of statics. Before the last line, a std::bad_alloc that reaches std::terminate (an allocation that
// failed where nothing could catch it, such as Boost.Asio's strand scheduling its next handlers from a
// destructor) ends the run as the current step ends when it throws: its line with ": std::bad_alloc",
// written without allocating, and its exit code ("Failed to connect: std::bad_alloc" before the run);
// anything else there does what the handler it replaces does. For main, once before its run.
void ExitWithTheLastLineOnTerminate() noexcept;

// Ends a program that failed before its run could start with "Failed to connect: `what`" (written as
// RunCommand writes it); returns the exit code.
int FailedToStart(std::ostream& out, std::ostream& errors, const char* what) noexcept;

}  // namespace cli
