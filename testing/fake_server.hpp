#pragma once
// A fake Tavorin recording server on loopback for the tests, the benchmarks and the demo: TLS (with a
// test CA and server certificate made by the openssl command at run time), the HTTP upgrade exchange,
// frames, the replies of the nonce, authenticate, add-file, the three listing requests, the body-less
// requests with a payload and the stream, search, snapshot, location and folder requests, and pushed
// frames after the upgrade. Most replies can be replaced by an error frame, a compressed or corrupt
// body, silence or a disconnect.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "client/model/elements.hpp"
#include "client/model/responses.hpp"
#include "client/model/server_state.hpp"

namespace testing_support {

// A test CA, a server certificate it signed (for "localhost", 127.0.0.1 and ::1), one it signed for
// another name, and a second, unrelated CA, all PEM files in `dir`.
struct TestPki {
  std::string dir;
  std::string caFile;
  std::string certFile;
  std::string keyFile;
  std::string otherCaFile;
  // Signed by the test CA, but for another host name ("elsewhere.invalid") only.
  std::string wrongNameCertFile;
  std::string wrongNameKeyFile;
};
// Makes the files with the openssl command; an empty result means success, otherwise what failed.
std::string GenerateTestPki(const std::string& dir, TestPki& pki);
// One set of those files per process, made on first use in a temporary directory that is removed at
// exit; the process aborts with a message when they cannot be made.
const TestPki& SharedTestPki();

enum class Reaction {
  Reply,          // the normal reply
  ErrorFrame,     // an error frame with the configured code and text
  Compressed,     // the normal reply, zlib-compressed
  BadCompressed,  // the compressed flag over bytes that do not inflate
  GarbageBody,    // a body that is no table
  EmptyBody,      // a success frame without body
  EmptyTable,     // a success frame whose body is a root table without any field
  Silence,        // no reply at all
  Disconnect,     // the connection is closed instead of a reply
};

enum class UpgradeMode {
  Normal,           // "HTTP/1.1 200 OK" with the version header
  NoVersionHeader,  // "HTTP/1.1 200 OK" without it
  WrongStatus,      // "HTTP/1.1 403 Forbidden"
  Switching,        // "HTTP/1.1 101 Switching Protocols"
  Oversized,        // a 200 reply whose header runs past 16 KiB
  Silence,          // no reply
  Disconnect,       // the connection is closed
};

struct FakeServerConfig {
  // Defined in fake_server_bodies.cpp: with the sample values below, making, copying and destroying a
  // configuration instantiates the copies of most record lists, which every test unit would compile.
  FakeServerConfig();
  FakeServerConfig(const FakeServerConfig&);
  FakeServerConfig(FakeServerConfig&&) noexcept;
  FakeServerConfig& operator=(const FakeServerConfig&);
  FakeServerConfig& operator=(FakeServerConfig&&) noexcept;
  ~FakeServerConfig();

  std::string address = "127.0.0.1";  // the loopback address to listen on ("::1" for IPv6)
  bool tls = true;
  std::string certFile;
  std::string keyFile;
  UpgradeMode upgrade = UpgradeMode::Normal;
  // After the upgrade, send every byte back unchanged instead of speaking the protocol.
  bool echo = false;
  // A pushed server log message ("pushed after upgrade") in the same write as the upgrade reply.
  bool pushAfterUpgrade = false;
  // Frames (message type, body) pushed in the same write as the upgrade reply, in order.
  std::vector<std::pair<std::uint16_t, std::string>> pushes;

  std::string username = "admin";
  std::string password = "kumquats";
  std::string nonce = "3q1Zx0server-nonce";

  Reaction nonceReaction = Reaction::Reply;
  Reaction authenticateReaction = Reaction::Reply;
  Reaction addFileReaction = Reaction::Reply;
  Reaction filesReaction = Reaction::Reply;
  Reaction receiversReaction = Reaction::Reply;
  Reaction recordingsReaction = Reaction::Reply;
  Reaction deviceIdentifierReaction = Reaction::Reply;
  Reaction addedReaction = Reaction::Reply;  // the ADDRECORDING, ADDRECORDINGJOB and ADDTRACK replies

  std::int16_t errorCode = 5;
  std::string errorText = "Refused by the test server";

  std::vector<tavorin::client::File> files;
  std::vector<tavorin::client::Receiver> receivers;
  std::vector<tavorin::client::Recording> recordings;
  std::uint64_t time = 1765670400123456ull;                     // the GETTIME reply
  std::uint64_t deviceIdentifier = 0x0123456789abcdefull;       // the GETDEVICEIDENTIFIER reply
  std::vector<std::uint8_t> backup = {0x50, 0x4b, 0x00, 0xff};  // the GETBACKUP reply
  // What the ADDRECORDING, ADDRECORDINGJOB and ADDTRACK replies name as the new object.
  std::uint64_t addedRecordingToken = 0x8000000000000011ull;
  std::uint64_t addedRecordingJobToken = 0x0123000000004567ull;
  std::int32_t addedTrackId = 70000;
  // The ENUMSERIALPORTS, SUBSCRIBEFILESSTATISTICS and SUBSCRIBEHARDWARESTATS replies.
  std::vector<tavorin::client::SerialPort> serialPorts = {{"/dev/ttyS0", "Serial 0"}, {"/dev/ttyUSB1", ""}};
  tavorin::client::FilesStatistics filesStatistics = {1765670400, {{7, 1u << 31, 5}, {9, 0, 1}}};
  tavorin::client::HardwareStats hardwareStats = {
      3,    {{"gpu0", "GPU", 0.5, 1.5, 99.25, 1, {{4, 1, 2, 3, 5000000000ull}}}},
      0.75, 11,
      12,   {{"eth0", "Ethernet", 1, 2, 3, 4, 5}}};
  // The stream, search, snapshot, statistics, location and folder replies: values beyond 32 bits, a
  // location without position, a zero byte, an empty text.
  tavorin::client::CREATESTREAMRESPONSE createStream{0x1122334455667788ull,
                                                     {{3, 1, "profile-level-id=42", 1ull << 40}, {4, 0, "", 0}}};
  std::uint64_t findMotionToken = 0x8000000000000001ull;
  std::uint64_t findObjectToken = 61;
  std::vector<std::uint8_t> snapshot = {0xff, 0xd8, 0x00, 0xd9};
  std::vector<tavorin::client::ObjectTrackStatistics> objectTrackStatistics = {{2, -1, 1ll << 33, 0}, {7, 0, 0, 5}};
  std::vector<tavorin::client::Location> locations = {{1765670400, tavorin::client::LatLong{51.5, -0.25}},
                                                      tavorin::client::Location(1765670401)};
  std::vector<tavorin::client::Folder> rootFolders = {{"/data", 1ull << 35}, {"/", 0}};
  tavorin::client::GETCHILDFOLDERSRESPONSE childFolders{{"video", ""}, {"index.tvn"}};
  // How the server answers a request type that has no reaction member above (Reply when not listed),
  // and the reply body it sends in place of the sample, by request type.
  std::map<std::uint16_t, Reaction> reactions;
  std::map<std::uint16_t, std::string> replyBodies;
  // The replies of the log and user-device subscriptions (SUBSCRIBEPLUGINLOG, SUBSCRIBERECORDINGLOG,
  // SUBSCRIBERECORDINGJOBLOG, SUBSCRIBERECORDINGJOBSOURCETRACKLOG, SUBSCRIBERECORDINGTRACKLOG,
  // SUBSCRIBEUSERDEVICES), and how all six answer.
  std::vector<tavorin::client::LogMessage> pluginLog = {{1765670400, 2, "plugin started"}, {0, 0, ""}};
  std::vector<tavorin::client::LogMessage> recordingLog = {{5000000000ull, 255, "recording; resumed"}};
  std::vector<tavorin::client::RecordingJobLog> recordingJobLogs = {{11, {{1, 1, "job a"}, {2, 3, "job b"}}}, {12, {}}};
  std::vector<tavorin::client::RecordingJobSourceTrackLog> recordingJobSourceTrackLogs = {
      {{21, 22, 1ull << 40}, {{7, 4, "source track"}}}};
  std::vector<tavorin::client::RecordingTrackLog> recordingTrackLogs = {{-1, {{8, 5, "track"}}}, {0, {}}};
  std::vector<tavorin::client::UserDevice> userDevices = {{31, "phone", "", 1ull << 63}, {32, "", "tablet", 0}};
  Reaction subscriptionReaction = Reaction::Reply;
  // The SUBSCRIBE reply, and the GETSTATE reply built from the same members.
  tavorin::client::ServerState state;
  // When not empty: the body of both state replies in place of the state (for bodies the builders never make).
  std::string stateBody;
};

// What the server saw of one add-file request.
struct AddFileRecord {
  std::string mountPoint;
  std::string path;
  bool fillDisk = false;
  std::uint64_t numChunks = 0;
  std::uint64_t chunkSize = 0;
  bool automount = false;
  bool numChunksStored = false;  // field 3 present in the table
};

class FakeServer {
 public:
  explicit FakeServer(FakeServerConfig config);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // Listens on the configured address (port 0: a free one) and serves on a thread of its own. Empty result: started.
  std::string Start(std::uint16_t port = 0);
  std::uint16_t Port() const { return port_; }
  void Stop();

  std::vector<AddFileRecord> AddFileRequests() const;
  std::vector<std::string> UpgradeRequests() const;
  std::vector<VersionTriple> SubscribeRequests() const;  // the client version of each SUBSCRIBE
  // The body of every request frame of type `type` received so far, in arrival order. A request whose
  // body is not a well-formed table of its request type is answered with an error frame (code 1,
  // "Malformed request body") instead of its reply.
  std::vector<std::string> RequestBodies(std::uint16_t type) const;
  std::vector<std::string> ServerNames() const;  // SNI of each TLS connection ("" when none was sent)
  int Authentications() const { return authentications_; }
  int SuccessfulAuthentications() const { return successful_authentications_; }
  // AUTHENTICATE requests whose user name, key or client nonce was wrong.
  int RefusedAuthentications() const { return refused_authentications_; }
  int Connections() const { return connections_; }

  class Session;

 private:
  friend class Session;
  void Accept();

  FakeServerConfig config_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::vector<AddFileRecord> add_files_;
  std::vector<std::string> upgrade_requests_;
  std::vector<VersionTriple> subscribe_requests_;
  std::vector<std::pair<std::uint16_t, std::string>> request_bodies_;
  std::vector<std::string> server_names_;
  std::vector<std::weak_ptr<Session>> sessions_;
  std::atomic<int> authentications_{0};
  std::atomic<int> successful_authentications_{0};
  std::atomic<int> refused_authentications_{0};
  std::atomic<int> connections_{0};
};

// The reply bodies the server sends for these lists (GetFilesResponse, GetRecordingsResponse).
std::string FilesReplyBody(const std::vector<tavorin::client::File>& files);
std::string RecordingsReplyBody(const std::vector<tavorin::client::Recording>& recordings);

// One frame as the server sends it: the 12-byte header, then `body`.
std::string Frame(std::uint16_t type, std::uint16_t sequence, const std::string& body, bool error = false,
                  bool compressed = false);
// `body` zlib-compressed, as a compressed frame carries it.
std::string Deflate(const std::string& body);

// Sample data: a few files, two receivers and `count` recordings whose tracks name those files and
// whose job sources name those receivers.
std::vector<tavorin::client::File> SampleFiles();
std::vector<tavorin::client::Receiver> SampleReceivers();
std::vector<tavorin::client::Recording> SampleRecordings(std::size_t count);

}  // namespace testing_support
