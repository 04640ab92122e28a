#include "tavorincli/chain.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "client/connection/authentication_key.hpp"
#include "tavorincli/print.hpp"
#include "utility/random.hpp"
#include "utility/wipe.hpp"

namespace cli {
namespace {

using namespace tavorin::client;
using Elapsed = std::chrono::nanoseconds;

constexpr std::string_view kWriteFailed = "Failed to write the output";

// What the steps of one run share: the output and the one ending of the run. The first ending writes
// its text and sets the promise; any later one (a request that completes after a step failed) changes
// nothing.
class Run {
 public:
  explicit Run(const ChainOutput& output) : out_(*output.out), result_(*output.result) {}

  bool Ended() const { return ended_.load(); }

  // The stream a listing writes to; once a listing has begun, a failure text goes on a line of its own.
  std::ostream& Listing() {
    listing_ = true;
    return out_;
  }

  // Writes `text` and a line end, and sets the promise. A successful run whose output could not be
  // written ends with kWriteFailed instead. Allocates nothing but the outcome's copy of the text.
  void End(std::string_view text, int code) noexcept {
    if (ended_.exchange(true)) return;
    try {
      if (code != kExitSuccess) out_.clear();  // a failure text is written even after the output failed once
      if (listing_ && !text.empty()) out_ << '\n';
      out_ << text << std::endl;
      if (!out_ && code == kExitSuccess) text = kWriteFailed;
    } catch (...) {
      if (code == kExitSuccess) text = kWriteFailed;
    }
    if (text == kWriteFailed) code = kExitCommandFailed;
    Outcome outcome;
    outcome.exitCode = code;
    try {
      outcome.text = text;
    } catch (...) {  // out of memory: the exit code still tells
    }
    try {
      result_.set_value(std::move(outcome));
    } catch (...) {  // cannot happen: this is the only ending
    }
  }

  // Ends the run with "`failure`: `what`", composed without allocating: the failure may be std::bad_alloc.
  void Fail(std::string_view failure, const char* what, int code) noexcept {
    std::array<char, 512> line{};
    const int length =
        std::snprintf(line.data(), line.size(), "%.*s: %s", static_cast<int>(failure.size()), failure.data(), what);
    End(std::string_view(line.data(), std::clamp(length, 0, static_cast<int>(line.size()) - 1)), code);
  }

 private:
  std::ostream& out_;
  std::promise<Outcome>& result_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> listing_{false};
};

// A completion that runs `body` while the run goes on, and ends the run with `failure` when `body`
// throws: the client only reports a completion that throws, and main waits for the run to end.
template <class Body>
auto Guarded(std::shared_ptr<Run> run, std::string_view failure, int code, Body body) {
  return [run = std::move(run), failure, code, body = std::move(body)](const auto&... arguments) {
    if (run->Ended()) return;
    try {
      body(arguments...);
    } catch (const std::exception& e) {
      run->Fail(failure, e.what(), code);
    } catch (...) {
      run->Fail(failure, "unknown exception", code);
    }
  };
}

struct Step {
  std::shared_ptr<Connection> connection;
  ChainParameters parameters;
  std::shared_ptr<Run> run;

  void End(std::string_view text, int code) const { run->End(text, code); }
  // The completion of a request whose step does the work that `failure` names.
  template <class Body>
  auto Then(std::string_view failure, int code, Body body) const {
    return Guarded(run, failure, code, std::move(body));
  }
};

// The lists gathered by the recordings command, shared by its later completions rather than copied into
// each of them.
using Files = std::shared_ptr<const std::vector<File>>;
using Receivers = std::shared_ptr<const std::vector<Receiver>>;

void OnRecordings(const Step& step, const Files& files, const Receivers& receivers,
                  const GETRECORDINGSRESPONSE& response) {
  if (response.error.code != 0) return step.End("Failed to get recordings", kExitCommandFailed);
  const std::string failure = PrintRecordings(step.run->Listing(), response.recordings, *files, *receivers);
  step.End(failure, failure.empty() ? kExitSuccess : kExitCommandFailed);
}

void OnReceiversForRecordings(const Step& step, const Files& files, const GETRECEIVERSRESPONSE& response) {
  if (response.error.code != 0) return step.End("Failed to retrieve files", kExitCommandFailed);
  Receivers receivers = std::make_shared<const std::vector<Receiver>>(response.receivers);
  step.connection->GetRecordings(step.Then(
      "Failed to get recordings", kExitCommandFailed,
      [step, files, receivers](Elapsed, const GETRECORDINGSRESPONSE& r) { OnRecordings(step, files, receivers, r); }));
}

void OnFilesForRecordings(const Step& step, const GETFILESRESPONSE& response) {
  if (response.error.code != 0) return step.End("Failed to retrieve files", kExitCommandFailed);
  Files files = std::make_shared<const std::vector<File>>(response.files);
  step.connection->GetReceivers(
      step.Then("Failed to get recordings", kExitCommandFailed,
                [step, files](Elapsed, const GETRECEIVERSRESPONSE& r) { OnReceiversForRecordings(step, files, r); }));
}

void OnAuthenticated(const Step& step, const AUTHENTICATERESPONSE& response) {
  if (response.error.code != 0) return step.End("Failed to authenticate", kExitAuthenticateFailed);
  const auto& p = step.parameters;
  switch (p.command) {
    case kAddFile:
      step.connection->AddFile(
          p.mountPoint, p.path, p.fillDisk, p.numChunks, p.chunkSize, p.automount,
          step.Then("Failed to add file", kExitCommandFailed, [step](Elapsed, const ADDFILERESPONSE& r) {
            if (r.error.code != 0) {
              step.End("Failed to add file: " + r.error.text, kExitCommandFailed);
            } else {
              step.End("File added", kExitSuccess);
            }
          }));
      break;
    case kGetFiles:
      step.connection->GetFiles(
          step.Then("Failed to get files", kExitCommandFailed, [step](Elapsed, const GETFILESRESPONSE& r) {
            if (r.error.code != 0) return step.End("Failed to get files", kExitCommandFailed);
            PrintFiles(step.run->Listing(), r.files);
            step.End("", kExitSuccess);
          }));
      break;
    case kGetRecordings:
      step.connection->GetFiles(
          step.Then("Failed to retrieve files", kExitCommandFailed,
                    [step](Elapsed, const GETFILESRESPONSE& r) { OnFilesForRecordings(step, r); }));
      break;
  }
}

// What the authenticated step's own work fails with: the first request of the command.
std::string_view CommandFailure(Command command) {
  switch (command) {
    case kAddFile:
      return "Failed to add file";
    case kGetFiles:
      return "Failed to get files";
    case kGetRecordings:
      break;
  }
  return "Failed to retrieve files";
}

// The last step that sees the credentials: the steps after it get the command's parameters only.
void OnAuthenticationNonce(const Step& step, Credentials& credentials, const GETAUTHENTICATIONNONCERESPONSE& response) {
  if (response.error.code != 0) {
    credentials.Wipe();
    return step.End("Failed to retrieve authentication nonce", kExitNonceFailed);
  }
  const std::string client_nonce = utility::GenerateRandomString(32);
  std::string key;
  try {
    key = MakeAuthenticationKey(credentials.username, credentials.password, response.nonce, client_nonce);
    step.connection->Authenticate(
        credentials.username, client_nonce, key, credentials.password, 0,
        step.Then(CommandFailure(step.parameters.command), kExitCommandFailed,
                  [step](Elapsed, const AUTHENTICATERESPONSE& r) { OnAuthenticated(step, r); }));
  } catch (...) {
    utility::WipeText(key);
    credentials.Wipe();
    throw;
  }
  utility::WipeText(key);
  credentials.Wipe();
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
    run = std::make_shared<Run>(output);
    Step step{connection, parameters, run};
    connection->Connect(proxy, host, port, true,
                        step.Then("Failed to retrieve authentication nonce", kExitNonceFailed,
                                  [step, credentials](const boost::system::error_code& error) {
                                    if (error) {
                                      credentials->Wipe();
                                      return step.End("Failed to connect", kExitConnectFailed);
                                    }
                                    step.connection->GetAuthenticationNonce(step.Then(
                                        "Failed to authenticate", kExitAuthenticateFailed,
                                        [step, credentials](Elapsed, const GETAUTHENTICATIONNONCERESPONSE& r) {
                                          OnAuthenticationNonce(step, *credentials, r);
                                        }));
                                  }));
  } catch (...) {
    credentials->Wipe();
    Run fallback(output);
    Run& ending = run ? *run : fallback;
    try {
      throw;
    } catch (const std::exception& e) {
      ending.Fail("Failed to connect", e.what(), kExitConnectFailed);
    } catch (...) {
      ending.Fail("Failed to connect", "unknown exception", kExitConnectFailed);
    }
  }
}

}  // namespace cli
