#include "tavorincli/chain.hpp"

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

struct Step {
  std::shared_ptr<Connection> connection;
  ChainParameters parameters;
  std::promise<Outcome>* result;

  void Set(std::string text, int code) const { result->set_value(Outcome{std::move(text), code}); }
};

void OnRecordings(const Step& step, const std::vector<File>& files, const std::vector<Receiver>& receivers,
                  const GETRECORDINGSRESPONSE& response) {
  if (response.error.code != 0) return step.Set("Failed to get recordings", kExitCommandFailed);
  step.Set(RecordingsText(response.recordings, files, receivers), kExitSuccess);
}

void OnReceiversForRecordings(const Step& step, const std::vector<File>& files, const GETRECEIVERSRESPONSE& response) {
  if (response.error.code != 0) return step.Set("Failed to retrieve files", kExitCommandFailed);
  step.connection->GetRecordings(
      [step, files, receivers = response.receivers](Elapsed, const GETRECORDINGSRESPONSE& r) {
        OnRecordings(step, files, receivers, r);
      });
}

void OnFilesForRecordings(const Step& step, const GETFILESRESPONSE& response) {
  if (response.error.code != 0) return step.Set("Failed to retrieve files", kExitCommandFailed);
  step.connection->GetReceivers([step, files = response.files](Elapsed, const GETRECEIVERSRESPONSE& r) {
    OnReceiversForRecordings(step, files, r);
  });
}

void OnAuthenticated(const Step& step, const AUTHENTICATERESPONSE& response) {
  if (response.error.code != 0) return step.Set("Failed to authenticate", kExitAuthenticateFailed);
  const auto& p = step.parameters;
  switch (p.command) {
    case kAddFile:
      step.connection->AddFile(p.mountPoint, p.path, p.fillDisk, p.numChunks, p.chunkSize, p.automount,
                               [step](Elapsed, const ADDFILERESPONSE& r) {
                                 if (r.error.code != 0) {
                                   step.Set("Failed to add file: " + r.error.text, kExitCommandFailed);
                                 } else {
                                   step.Set("File added", kExitSuccess);
                                 }
                               });
      break;
    case kGetFiles:
      step.connection->GetFiles([step](Elapsed, const GETFILESRESPONSE& r) {
        if (r.error.code != 0) return step.Set("Failed to get files", kExitCommandFailed);
        step.Set(FilesText(r.files), kExitSuccess);
      });
      break;
    case kGetRecordings:
      step.connection->GetFiles([step](Elapsed, const GETFILESRESPONSE& r) { OnFilesForRecordings(step, r); });
      break;
  }
}

// The last step that sees the credentials: the steps after it get the command's parameters only.
void OnAuthenticationNonce(const Step& step, Credentials& credentials, const GETAUTHENTICATIONNONCERESPONSE& response) {
  if (response.error.code != 0) {
    credentials.Wipe();
    return step.Set("Failed to retrieve authentication nonce", kExitNonceFailed);
  }
  const std::string client_nonce = utility::GenerateRandomString(32);
  std::string key = MakeAuthenticationKey(credentials.username, credentials.password, response.nonce, client_nonce);
  step.connection->Authenticate(credentials.username, client_nonce, key, credentials.password, 0,
                                [step](Elapsed, const AUTHENTICATERESPONSE& r) { OnAuthenticated(step, r); });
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
              std::promise<Outcome>* result) {
  Step step{connection, parameters, result};
  connection->Connect(proxy, host, port, true, [step, credentials](const boost::system::error_code& error) {
    if (error) {
      credentials->Wipe();
      return step.Set("Failed to connect", kExitConnectFailed);
    }
    step.connection->GetAuthenticationNonce([step, credentials](Elapsed, const GETAUTHENTICATIONNONCERESPONSE& r) {
      OnAuthenticationNonce(step, *credentials, r);
    });
  });
}

}  // namespace cli
