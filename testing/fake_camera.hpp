#pragma once
// A fake ONVIF camera for tests: an HTTP/1.1 server on 127.0.0.1 (free port, own threads, stops by
// itself when destroyed) that records every request, checks the WS-Security UsernameToken digest and
// its Created time against its own clock, optionally demands HTTP Digest (or offers only Basic)
// authentication, and answers with canned replies: SOAP envelopes, SOAP 1.2 and 1.1 faults with any
// status, HTTP errors, MTOM multipart replies, malformed XML, raw bytes, or silence.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

enum class WsseCheck {
  kAbsent,      // no Security header in the envelope
  kValid,       // user, digest and Created all good
  kBadUser,     // another user name
  kBadDigest,   // the digest does not match nonce + Created + password
  kBadCreated,  // Created is malformed or too far from the camera's clock
  kMalformed,   // the body is no XML or the token lacks a part
};
const char* ToString(WsseCheck check);

struct CameraRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
  WsseCheck wsse = WsseCheck::kAbsent;
  std::string wsseDetail;   // why the check failed
  bool challenged = false;  // answered with 401 by the HTTP authentication check

  // The first header of that name (case-insensitive), or "".
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct CameraReply {
  int status = 200;
  std::string contentType = "application/soap+xml; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::string> raw;  // written to the connection as it is, which is then closed
  bool silent = false;             // never answer; the connection stays open until the camera stops
  bool close = false;              // close the connection after answering
};

class FakeCamera {
 public:
  enum class HttpAuth { kNone, kDigest, kBasicOnly };
  struct Options {
    std::string username;  // WS-Security (and HTTP authentication) credentials
    std::string password;
    bool requireWsse = false;                  // answer a request without a valid token with a SOAP fault, status 400
    std::chrono::milliseconds clockBehind{0};  // the camera's clock is this much behind the local clock
    // Wide enough for a slow, busy test machine, still far below the clock offsets the tests use.
    std::chrono::milliseconds createdTolerance{30000};
    HttpAuth httpAuth = HttpAuth::kNone;
    std::string realm = "fakecam";
  };

  FakeCamera();
  explicit FakeCamera(Options options);
  ~FakeCamera();
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  // Listens on a free loopback port. "" on success, else why not.
  std::string Start();
  void Stop();
  std::uint16_t Port() const { return port_; }
  std::string Url(const std::string& path = "/onvif/device_service") const;

  // Replies are taken from the queue first (oldest first), then from the handler; without either
  // the camera answers with an empty SOAP body.
  void QueueReply(CameraReply reply);
  void SetHandler(std::function<CameraReply(const CameraRequest&)> handler);

  std::vector<CameraRequest> Requests() const;
  std::size_t RequestCount() const;
  // Number of connections accepted so far.
  std::size_t ConnectionCount() const;
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

  // Canned replies.
  static std::string Envelope(const std::string& body);
  static CameraReply Soap(const std::string& body, int status = 200);
  static CameraReply Fault12(const std::string& reason, int status = 500);
  static CameraReply Fault11(const std::string& faultString, int status = 500);
  static CameraReply HttpError(int status, const std::string& body, const std::string& contentType = "text/html");
  static CameraReply Text(const std::string& body, int status = 200);
  static CameraReply Silence();
  // A multipart/related reply: the envelope as the root part, then each attachment by content id.
  static CameraReply Mtom(const std::string& envelope, const std::vector<std::pair<std::string, std::string>>& parts,
                          const std::string& boundary = "MIMEBoundary_fakecam_4f2a", bool quoteBoundary = true);

 private:
  void AcceptLoop();
  void Serve(int fd);
  CameraReply NextReply(const CameraRequest& request);
  bool CheckHttpAuth(const CameraRequest& request) const;
  void CheckWsse(CameraRequest& request) const;

  Options options_;
  std::uint16_t port_ = 0;
  int listenFd_ = -1;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::set<int> connections_;
  std::vector<std::thread> connectionThreads_;
  std::size_t connectionCount_ = 0;
  std::deque<CameraReply> queue_;
  std::function<CameraReply(const CameraRequest&)> handler_;
  std::vector<CameraRequest> requests_;
  std::string digestNonce_;
};

// SHA-1 of `data`, Base64 (computed with OpenSSL here, independently of the client).
std::string Sha1Base64(const std::string& data);

}  // namespace testing_support
