#include "tavorincli/chain.hpp"

#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "client/connection/authentication_key.hpp"
#include "tavorincli/print.hpp"
#include "utility/files.hpp"
#include "utility/random.hpp"
#include "utility/thrown.hpp"
#include "utility/wipe.hpp"

namespace cli {
namespace {

using namespace tavorin::client;
using Elapsed = std::chrono::nanoseconds;

constexpr std::string_view kWriteFailed = "Failed to write the output";
constexpr std::string_view kNoMemory = "std::bad_alloc";
// How the client's ConfigureTls begins its text when the trust file cannot be loaded.
constexpr std::string_view kTrustFileRefused = "Cannot load trust file";

// How a step ends the run when the reply it handles is refused, or when handling it throws: the step's
// line (followed by ": " and the reason of a throw) and its exit code.
struct StepEnd {
  std::string_view line;
  int code;
  bool serverText = false;  // a refusal names the server's text after ": "
};
constexpr StepEnd kConnected{"Failed to connect", kExitConnectFailed};
constexpr StepEnd kNonceReceived{"Failed to retrieve authentication nonce", kExitNonceFailed};
constexpr StepEnd kAuthenticated{"Failed to authenticate", kExitAuthenticateFailed};
constexpr StepEnd kFileAdded{"Failed to add file", kExitCommandFailed, true};
constexpr StepEnd kFilesListed{"Failed to get files", kExitCommandFailed};
// Both earlier steps of the recordings command (files, then receivers) end with this line.
constexpr StepEnd kFilesForRecordings{"Failed to retrieve files", kExitCommandFailed};
constexpr StepEnd kRecordingsListed{"Failed to get recordings", kExitCommandFailed};

// The exit code of the last line a run wrote (and flushed), or -1 before one: what the terminate handler
// of ExitWithTheLastLineOnTerminate ends the process with. The program makes one run.
std::atomic<int> last_line_code{-1};
std::terminate_handler replaced_terminate = nullptr;
// What that handler needs to end the run itself before its last line: the step whose reply the run
// waits for or handles (the last request issued), whether a listing has begun, and whether a run's own
// ending has begun to write its line.
std::atomic<const StepEnd*> current_step{nullptr};
std::atomic<bool> listing_begun{false};
std::atomic<bool> ending_begun{false};

// Whether std::terminate was called while a std::bad_alloc was being handled: an allocation that failed
// where nothing could catch it (Boost.Asio's strand schedules its next handlers from a destructor).
bool TerminatedForWantOfMemory() noexcept {
  if (abi::__cxa_current_exception_type() == nullptr) return false;
  try {
    throw;  // rethrowing the exception being handled allocates nothing
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Ends the process as the current step ends when it throws std::bad_alloc, unless a run's own ending
// has begun; composes the line on the stack (there is no memory to count on) and writes it with one
// write. Holds standard output's lock from before the check to the exit, so that no other line (nor
// more of a listing) can follow it.
void EndTheStepForWantOfMemory() noexcept {
  const StepEnd* step = current_step.load();
  if (step == nullptr) return;
  flockfile(stdout);
  if (ending_begun.exchange(true)) {
    funlockfile(stdout);
    return;
  }
  std::array<char, 256> text{};
  std::size_t size = 0;
  const auto append = [&](std::string_view piece) {
    piece = piece.substr(0, text.size() - size);
    std::memcpy(text.data() + size, piece.data(), piece.size());
    size += piece.size();
  };
  if (listing_begun.load()) append("\n");
  append(step->line.substr(0, text.size() - kNoMemory.size() - 4));
  append(": ");
  append(kNoMemory);
  append("\n");
  // What a listing wrote before goes out first; the lock is held, so the unlocked flush is safe.
  fflush_unlocked(stdout);
  if (utility::WriteFully(STDOUT_FILENO, text.data(), size) != 0) {
    utility::WriteFully(STDERR_FILENO, text.data(), size);
  }
  std::_Exit(step->code);
}

[[noreturn]] void TerminateAfterTheLastLine() {
  int code = last_line_code.load();
  if (code < 0 && TerminatedForWantOfMemory()) {
    EndTheStepForWantOfMemory();
    // The run's own ending is being written on another thread: its exit code follows.
    for (int i = 0; i < 10000 && (code = last_line_code.load()) < 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (code >= 0) std::_Exit(code);
  if (replaced_terminate != nullptr) replaced_terminate();
  std::abort();
}

// The reason of a request that failed in the client itself (a handler of its connection threw): the
// client completes it as cancelled, with the reason as text. Empty for every other failure, whose line
// stays as it is.
std::string_view ReasonOf(const Error& error) {
  if (error.code != kErrorCancelled || error.text == kTextCancelled) return {};
  return error.text;
}

// What the steps of one run share: the output, the credentials up to the authentication, and the one
// ending of the run. The first ending writes its line and sets the promise; any later one (a request
// that completes after a step failed) changes nothing.
class Run {
 public:
  Run(const ChainOutput& output, std::shared_ptr<Credentials> credentials) noexcept
      : out_(*output.out), errors_(output.errors), result_(output.result), credentials_(std::move(credentials)) {}

  bool Ended() const { return ended_.load(); }
  // The exit code of the ending; meaningful once Ended.
  int Code() const { return code_.load(); }

  // Null once the run has ended.
  Credentials* GetCredentials() const { return credentials_.get(); }

  // The stream a listing writes to; once a listing has begun, a failure line goes on a line of its own.
  std::ostream& Listing() {
    listing_ = true;
    listing_begun = true;
    return out_;
  }

  // Writes `text` and a line end, and sets the promise. A failure line is written even after the
  // output failed once (a stream that threw may take text again); a line that the output does not take
  // goes to the errors stream, and a successful run whose text was not all written ends with
  // kWriteFailed there instead. Allocates nothing but the outcome's copy of the text.
  void End(std::string_view text, int code) noexcept {
    if (ended_.exchange(true)) return;
    ending_begun = true;
    WipeCredentials();
    bool written = false;
    try {
      if (code != kExitSuccess) out_.clear();
      if (listing_ && !text.empty()) out_ << '\n';
      out_ << text << std::endl;
      written = !out_.fail();
    } catch (...) {
    }
    if (!written) {
      if (code == kExitSuccess) {
        text = kWriteFailed;
        code = kExitCommandFailed;
      }
      try {
        if (errors_ != nullptr) *errors_ << text << std::endl;
      } catch (...) {  // nowhere left to tell; the exit code still does
      }
    }
    code_ = code;
    last_line_code = code;
    if (result_ == nullptr) return;
    Outcome outcome;
    outcome.exitCode = code;
    try {
      outcome.text = text;
    } catch (...) {  // out of memory: the exit code still tells
    }
    try {
      result_->set_value(std::move(outcome));
    } catch (...) {  // cannot happen: this is the only ending
    }
  }

  // Ends the run with "`line`: `what`". Without memory for that text, it is composed in a fixed buffer
  // (the failure may be std::bad_alloc), cut to 511 bytes.
  void Fail(std::string_view line, std::string_view what, int code) noexcept {
    std::string text;
    try {
      text.reserve(line.size() + 2 + what.size());
      text.append(line).append(": ").append(what);
    } catch (...) {
      std::array<char, 512> fixed{};
      const int length = std::snprintf(fixed.data(), fixed.size(), "%.*s: %.*s", static_cast<int>(line.size()),
                                       line.data(), static_cast<int>(what.size()), what.data());
      return End(std::string_view(fixed.data(), std::clamp(length, 0, static_cast<int>(fixed.size()) - 1)), code);
    }
    End(text, code);
  }

  // Ends the run as `step` ends when its reply is refused: with the reason when the client could not
  // get the reply (a throw there), or with the server's text when the step names it.
  void Refused(const StepEnd& step, const Error& error) noexcept {
    if (step.serverText) {
      if (!error.text.empty()) return Fail(step.line, error.text, step.code);
      // The client's own failures always carry a text: without one, memory ran out while it was copied.
      if (error.code == kErrorCancelled) return Fail(step.line, kNoMemory, step.code);
      std::array<char, 32> code{};
      const int length = std::snprintf(code.data(), code.size(), "error %d", error.code);
      return Fail(step.line, std::string_view(code.data(), std::clamp(length, 0, 31)), step.code);
    }
    const std::string_view reason = ReasonOf(error);
    if (reason.empty()) return End(step.line, step.code);
    Fail(step.line, reason, step.code);
  }

  // Ends the run as a connection that failed: with the reason when a throw in the client failed it.
  void ConnectFailed(const boost::system::error_code& error) noexcept {
    if (error.category() != utility::ThrownCategory()) return End(kConnected.line, kConnected.code);
    std::string reason;
    try {
      reason = error.message();
    } catch (...) {  // the line alone
    }
    if (reason.empty()) return End(kConnected.line, kConnected.code);
    Fail(kConnected.line, reason, kConnected.code);
  }

  // Ends the run as `step` ends when handling its reply throws; called while that exception is handled.
  void Threw(const StepEnd& step) noexcept {
    try {
      throw;
    } catch (const std::exception& e) {
      Fail(step.line, e.what(), step.code);
    } catch (...) {
      Fail(step.line, "unknown exception", step.code);
    }
  }

 private:
  void WipeCredentials() noexcept {
    try {
      if (credentials_) credentials_->Wipe();
    } catch (...) {  // wiping frees nothing and allocates nothing
    }
  }

  std::ostream& out_;
  std::ostream* errors_;
  std::promise<Outcome>* result_;
  std::shared_ptr<Credentials> credentials_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> listing_{false};
  std::atomic<int> code_{kExitSuccess};
};

struct Step {
  std::shared_ptr<Connection> connection;
  ChainParameters parameters;
  std::shared_ptr<Run> run;

  void End(std::string_view text, int code) const { run->End(text, code); }

  // The completion of a request: a refused reply ends the run as `end` says, an accepted one goes to
  // `body`; a throw while handling either ends the run as `end` says, with the reason. The client only
  // reports a completion that throws, and main waits for the run to end.
  template <class Body>
  auto Then(const StepEnd& end, Body body) const {
    current_step = &end;
    return [run = run, &end, body = std::move(body)](Elapsed, const auto& response) {
      if (run->Ended()) return;
      try {
        if (response.error.code != 0) return run->Refused(end, response.error);
        body(response);
      } catch (...) {
        run->Threw(end);
      }
    };
  }
};

// The lists gathered by the recordings command, shared by its later completions rather than copied into
// each of them.
using Files = std::shared_ptr<const std::vector<File>>;
using Receivers = std::shared_ptr<const std::vector<Receiver>>;

void OnRecordings(const Step& step, const Files& files, const Receivers& receivers,
                  const GETRECORDINGSRESPONSE& response) {
  const std::string failure = PrintRecordings(step.run->Listing(), response.recordings, *files, *receivers);
  step.End(failure, failure.empty() ? kExitSuccess : kExitCommandFailed);
}

void OnReceiversForRecordings(const Step& step, const Files& files, const GETRECEIVERSRESPONSE& response) {
  Receivers receivers = std::make_shared<const std::vector<Receiver>>(response.receivers);
  step.connection->GetRecordings(step.Then(kRecordingsListed, [step, files, receivers](const GETRECORDINGSRESPONSE& r) {
    OnRecordings(step, files, receivers, r);
  }));
}

void OnFilesForRecordings(const Step& step, const GETFILESRESPONSE& response) {
  Files files = std::make_shared<const std::vector<File>>(response.files);
  step.connection->GetReceivers(step.Then(
      kFilesForRecordings, [step, files](const GETRECEIVERSRESPONSE& r) { OnReceiversForRecordings(step, files, r); }));
}

void OnAuthenticated(const Step& step) {
  const auto& p = step.parameters;
  switch (p.command) {
    case kAddFile:
      step.connection->AddFile(
          p.mountPoint, p.path, p.fillDisk, p.numChunks, p.chunkSize, p.automount,
          step.Then(kFileAdded, [step](const ADDFILERESPONSE&) { step.End("File added", kExitSuccess); }));
      break;
    case kGetFiles:
      step.connection->GetFiles(step.Then(kFilesListed, [step](const GETFILESRESPONSE& r) {
        PrintFiles(step.run->Listing(), r.files);
        step.End("", kExitSuccess);
      }));
      break;
    case kGetRecordings:
      step.connection->GetFiles(
          step.Then(kFilesForRecordings, [step](const GETFILESRESPONSE& r) { OnFilesForRecordings(step, r); }));
      break;
  }
}

// The last step that sees the credentials: the steps after it get the command's parameters only.
void OnAuthenticationNonce(const Step& step, const GETAUTHENTICATIONNONCERESPONSE& response) {
  Credentials* credentials = step.run->GetCredentials();
  const std::string client_nonce = utility::GenerateRandomString(32);
  std::string key;
  struct KeyWipe {
    std::string& key;
    ~KeyWipe() { utility::WipeText(key); }
  } wipe{key};
  // A key that cannot be made (no memory, no MD5) ends the authentication with its reason before anything
  // is sent: a wrong key would only be refused as a wrong password, and counted against the user.
  try {
    key = MakeAuthenticationKey(credentials->username, credentials->password, response.nonce, client_nonce);
  } catch (...) {
    return step.run->Threw(kAuthenticated);
  }
  step.connection->Authenticate(
      credentials->username, client_nonce, key, credentials->password, 0,
      step.Then(kAuthenticated, [step](const AUTHENTICATERESPONSE&) { OnAuthenticated(step); }));
  credentials->Wipe();
}

void OnConnected(const Step& step, const boost::system::error_code& error) {
  if (error) return step.run->ConnectFailed(error);
  step.connection->GetAuthenticationNonce(
      step.Then(kNonceReceived, [step](const GETAUTHENTICATIONNONCERESPONSE& r) { OnAuthenticationNonce(step, r); }));
}

// Starts the chain of `run`; a throw ends it as a failed connection.
void StartChain(const std::shared_ptr<Run>& run, const std::shared_ptr<Connection>& connection,
                const sock::ProxyParams& proxy, const std::string& host, std::uint16_t port,
                const ChainParameters& parameters) noexcept {
  current_step = &kConnected;
  try {
    Step step{connection, parameters, run};
    connection->Connect(proxy, host, port, true, [step](const boost::system::error_code& error) {
      if (step.run->Ended()) return;
      try {
        OnConnected(step, error);
      } catch (...) {
        step.run->Threw(kConnected);
      }
    });
  } catch (...) {
    run->Threw(kConnected);
  }
}

// Tears down what a run made, in the order the threads need: the connection's requests end while the
// threads still run, then the handlers still in flight (which hold the connection) finish before the
// io contexts go.
void TearDown(std::shared_ptr<Connection>& connection, std::optional<utility::IoServicePool>& pool) noexcept {
  if (connection) {
    connection->Destroy();
    std::weak_ptr<Connection> weak = connection;
    connection.reset();
    for (int i = 0; i < 2000 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (pool) {
    try {
      pool->Destroy();
    } catch (...) {  // its destructor joins what is left
    }
  }
}

}  // namespace

void Credentials::Wipe() {
  utility::WipeText(username);
  utility::WipeText(password);
}

void RunChain(const std::shared_ptr<Connection>& connection, const sock::ProxyParams& proxy, const std::string& host,
              std::uint16_t port, const ChainParameters& parameters, const std::shared_ptr<Credentials>& credentials,
              const ChainOutput& output) {
  std::shared_ptr<Run> run;
  try {
    run = std::make_shared<Run>(output, credentials);
  } catch (...) {
    Run(output, credentials).Threw(kConnected);
    return;
  }
  StartChain(run, connection, proxy, host, port, parameters);
}

int RunCommand(const RunSettings& settings, const std::shared_ptr<Credentials>& credentials, std::ostream& out,
               std::ostream& errors) noexcept {
  // Declared in the order they must go: the pool last.
  std::optional<utility::IoServicePool> pool;
  std::optional<std::promise<Outcome>> result;
  std::shared_ptr<Run> run;
  std::shared_ptr<Connection> connection;
  Run unstarted({&out, nullptr, &errors}, credentials);  // ends a run that fails before it has its own
  int code = kExitConnectFailed;
  try {
    result.emplace();
    auto future = result->get_future();
    run = std::make_shared<Run>(ChainOutput{&out, &*result, &errors}, credentials);
    pool.emplace(2, 2, settings.onThreadStart, settings.onThreadStop);
    connection = std::make_shared<Connection>(pool->GetIoService());
    if (const auto error = connection->ConfigureTls(settings.tls); error.code != 0) {
      // The file's own fault, or the TLS context's (no memory).
      if (error.text.rfind(kTrustFileRefused, 0) == 0) {
        // A good file that could not be loaded for want of memory is not called bad: the reason follows.
        if (error.text.ends_with(": std::bad_alloc")) {
          run->Fail("Failed to load CA file " + settings.tls.trustFile, "std::bad_alloc", kExitTrustFile);
        } else {
          run->End("Failed to load CA file " + settings.tls.trustFile, kExitTrustFile);
        }
      } else {
        run->Fail(kConnected.line, error.text, kConnected.code);
      }
    } else {
      StartChain(run, connection, settings.proxy, settings.host, settings.port, settings.parameters);
    }
    code = future.get().exitCode;
  } catch (...) {
    Run& ending = run ? *run : unstarted;
    ending.Threw(kConnected);
    code = ending.Code();
  }
  TearDown(connection, pool);
  return code;
}

void ExitWithTheLastLineOnTerminate() noexcept {
  last_line_code = -1;
  current_step = &kConnected;  // a program that fails before its run ends as one that could not connect
  listing_begun = false;
  ending_begun = false;
  const std::terminate_handler replaced = std::set_terminate(TerminateAfterTheLastLine);
  if (replaced != TerminateAfterTheLastLine) replaced_terminate = replaced;
}

int FailedToStart(std::ostream& out, std::ostream& errors, const char* what) noexcept {
  Run ending({&out, nullptr, &errors}, nullptr);
  ending.Fail(kConnected.line, what, kConnected.code);
  return ending.Code();
}

}  // namespace cli
