/*
 * Imitates the server side of the client's framed binary protocol over TCP, with TLS optional, so
 * client code can be tested. Start binds the acceptor and runs one io_context on one thread. Each
 * connection becomes a Session: after an optional TLS handshake it reads an upgrade request up to
 * the blank line, answers it as the configured UpgradeMode says, then reads frames. Request bodies
 * are verified and recorded, and each frame is answered with the Reaction configured for its type.
 * Session state is touched only on the io thread; the mutex guards the recorded lists tests read
 * from other threads. Test certificates, frame and zlib helpers and sample records complete the
 * file.
 */
#include "testing/fake_server.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>

#include <flatbuffers/flatbuffers.h>
#include <openssl/ssl.h>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "client/connection/authentication_key.hpp"
#include "client/connection/message_header.hpp"
#include "client/model/records.hpp"
#include "client/model/records_replies.hpp"
#include "client/model/records_state.hpp"
#include "client/model/records_stats.hpp"
#include "client/model/verify_body.hpp"
#include "client/requests/operations.hpp"
#include "client/requests/request_bodies.hpp"
#include "common_generated.h"
#include "logs_generated.h"
#include "notices_generated.h"
#include "requests_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"
#include "state_generated.h"
#include "testing/capture_stdout.hpp"
#include "testing/fake_server_bodies.hpp"
#include "utility/flatbuffers_access.hpp"

namespace testing_support {

namespace asio = boost::asio;
using asio::ip::tcp;
using tavorin::client::MessageHeader;

// ---- Test PKI --------------------------------------------------------------------------------------

const TestPki& SharedTestPki() {
  // Function-local statics: the directory and certificates are made once per process on the first
  // call and last until exit; a failure aborts because callers get only a reference, with no way
  // to report an error.
  static TempDir dir;
  static TestPki pki;
  static const std::string error = GenerateTestPki(dir.Path(), pki);
  if (!error.empty()) {
    std::fprintf(stderr, "test PKI: %s\n", error.c_str());
    std::abort();
  }
  return pki;
}

std::string GenerateTestPki(const std::string& dir, TestPki& pki) {
  // The paths are filled in before anything runs, so they are set even when generation fails.
  pki.dir = dir;
  pki.caFile = dir + "/ca.pem";
  pki.certFile = dir + "/server.pem";
  pki.keyFile = dir + "/server.key";
  pki.otherCaFile = dir + "/other-ca.pem";
  pki.wrongNameCertFile = dir + "/wrong-name.pem";
  pki.wrongNameKeyFile = dir + "/wrong-name.key";
  {
    // The wrong-name certificate is signed by the same CA, so its chain verifies and only the host
    // name check can fail.
    std::ofstream ext(dir + "/wrong-name.ext");
    ext << "subjectAltName=DNS:elsewhere.invalid\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  }
  {
    std::ofstream ext(dir + "/server.ext");
    ext << "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
           "basicConstraints=CA:FALSE\n"
           "keyUsage=critical,digitalSignature\n"
           "extendedKeyUsage=serverAuth\n";
  }
  // Each command appends its output to openssl.log in the directory; paths are single-quoted for
  // the shell, so the directory name must not contain a single quote.
  const std::string quiet = " >>'" + dir + "/openssl.log' 2>&1";
  // P-256 EC keys, written unencrypted (-nodes), each certificate valid for two days.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The order matters: the CA exists before either certificate is signed with it. The unrelated CA
  // signs nothing and serves only as a trust anchor that cannot verify the server.
  const std::vector<std::string> commands = {
      "openssl req -x509" + ec + " -keyout '" + dir + "/ca.key' -out '" + pki.caFile +
          "' -days 2 -subj '/CN=Tavorin Test CA' -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign,cRLSign",
      "openssl req" + ec + " -keyout '" + pki.keyFile + "' -out '" + dir + "/server.csr' -subj /CN=localhost",
      "openssl x509 -req -in '" + dir + "/server.csr' -CA '" + pki.caFile + "' -CAkey '" + dir +
          "/ca.key' -CAcreateserial -out '" + pki.certFile + "' -days 2 -extfile '" + dir + "/server.ext'",
      "openssl req" + ec + " -keyout '" + pki.wrongNameKeyFile + "' -out '" + dir +
          "/wrong-name.csr' -subj /CN=elsewhere.invalid",
      "openssl x509 -req -in '" + dir + "/wrong-name.csr' -CA '" + pki.caFile + "' -CAkey '" + dir +
          "/ca.key' -CAcreateserial -out '" + pki.wrongNameCertFile + "' -days 2 -extfile '" + dir + "/wrong-name.ext'",
      "openssl req -x509" + ec + " -keyout '" + dir + "/other-ca.key' -out '" + pki.otherCaFile +
          "' -days 2 -subj '/CN=Unrelated Test CA' -addext basicConstraints=critical,CA:TRUE",
  };
  for (const auto& command : commands) {
    // The first failing command stops generation, and its text becomes the error.
    if (std::system((command + quiet).c_str()) != 0) return "openssl failed: " + command;
  }
  return {};
}

// ---- Body builders ---------------------------------------------------------------------------------

namespace {

namespace schema = tavorin::schema;

std::string Finish(flatbuffers::FlatBufferBuilder& b) {
  // Copies the finished buffer; the builder must have had Finish called.
  return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

std::string ErrorBody(std::int16_t code, const std::string& text) {
  flatbuffers::FlatBufferBuilder b;
  // The body of error frames: a code and a message in one table.
  b.Finish(schema::CreateErrorResponse(b, code, b.CreateString(text)));
  return Finish(b);
}

// A reply whose one field is `value` as it stands in the configuration.
template <class Create, class Value>
std::string ValueReply(Create create, const Value& value) {
  flatbuffers::FlatBufferBuilder b;
  // `create` receives the value as it stands, so it fits scalar fields such as tokens and times.
  b.Finish(create(b, value));
  return Finish(b);
}

// A reply whose one field is the list built from `list` by the record maps.
template <class Create, class List>
std::string ListReply(Create create, const List& list) {
  flatbuffers::FlatBufferBuilder b;
  // BuildList turns the records into table offsets, which are stored as one vector field.
  b.Finish(create(b, b.CreateVector(tavorin::client::BuildList(b, list))));
  return Finish(b);
}

// A reply whose one field is the table built from `record` by its record map.
template <class Create, class Record>
std::string RecordReply(Create create, const Record& record) {
  flatbuffers::FlatBufferBuilder b;
  b.Finish(create(b, tavorin::client::BuildRecord(b, record)));
  return Finish(b);
}

}  // namespace

std::string Frame(std::uint16_t type, std::uint16_t sequence, const std::string& body, bool error, bool compressed) {
  // The header carries the body length, the error and compressed flags, the type and the sequence,
  // and the body follows unchanged. The compressed flag does not compress: callers pass Deflate
  // output themselves. Replies echo the request's sequence, while pushes use 0.
  const auto header =
      MessageHeader(static_cast<std::uint32_t>(body.size()), error, compressed, type, sequence).Serialize();
  return std::string(reinterpret_cast<const char*>(header.data()), header.size()) + body;
}

std::string Deflate(const std::string& body) {
  // compressBound gives the worst-case size, compress2 lowers `size` to the bytes written, and the
  // buffer is cut to it. The output is a zlib stream with header, at the fastest level.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
            static_cast<uLong>(body.size()), Z_BEST_SPEED);
  out.resize(size);
  return out;
}

// ---- Sessions --------------------------------------------------------------------------------------

class FakeServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(FakeServer& server, tcp::socket socket) : server_(server), socket_(std::move(socket)) {
    // The TLS stream holds a reference to socket_; socket_ is declared before stream_, so it is
    // destroyed after it.
    if (server_.config_.tls) stream_ = std::make_unique<asio::ssl::stream<tcp::socket&>>(socket_, *server_.tls_);
  }

  void Start() {
    // self keeps the session alive until the handshake completes.
    auto self = shared_from_this();
    if (!stream_) {
      ReadUpgrade();
      return;
    }
    stream_->async_handshake(asio::ssl::stream_base::server, [self](const boost::system::error_code& error) {
      if (error) return self->Close();
      // The server name the client sent in the handshake, or "" when it sent none, is recorded
      // once per TLS connection.
      const char* name = SSL_get_servername(self->stream_->native_handle(), TLSEXT_NAMETYPE_host_name);
      {
        std::lock_guard lock(self->server_.mutex_);
        self->server_.server_names_.push_back(name ? name : "");
      }
      self->ReadUpgrade();
    });
  }

  void Close() {
    // Closing cancels pending reads and writes, whose handlers then see an error and call Close
    // again, which is harmless. The session is freed when the last handler holding self ends.
    boost::system::error_code ignored;
    socket_.close(ignored);
  }

 private:
  template <class Handler>
  void ReadSome(Handler handler) {
    // Reserves 64 KiB in the stream buffer; the handler must commit the bytes it received.
    auto space = input_.prepare(65536);
    if (stream_) {
      stream_->async_read_some(space, std::move(handler));
    } else {
      socket_.async_read_some(space, std::move(handler));
    }
  }

  void ReadUpgrade() {
    auto self = shared_from_this();
    ReadSome([self](const boost::system::error_code& error, std::size_t bytes) {
      if (error) return self->Close();
      self->input_.commit(bytes);
      const std::string data(static_cast<const char*>(self->input_.data().data()), self->input_.size());
      // Bytes arrive until a blank line ends the upgrade request; a partial request waits for
      // another read.
      const auto end = data.find("\r\n\r\n");
      if (end == std::string::npos) return self->ReadUpgrade();
      // Only the upgrade request is consumed, and the bytes after the blank line stay in input_.
      self->input_.consume(end + 4);
      {
        std::lock_guard lock(self->server_.mutex_);
        self->server_.upgrade_requests_.push_back(data.substr(0, end + 4));
      }
      self->AnswerUpgrade();
    });
  }

  void AnswerUpgrade() {
    std::string reply;
    switch (server_.config_.upgrade) {
      case UpgradeMode::Normal:
        reply = "HTTP/1.1 200 OK\r\nServer: fake\r\nTavorinVersion: 1.0.0\r\n\r\n";
        break;
      case UpgradeMode::NoVersionHeader:
        reply = "HTTP/1.1 200 OK\r\nServer: fake\r\n\r\n";
        break;
      case UpgradeMode::WrongStatus:
        reply = "HTTP/1.1 403 Forbidden\r\nTavorinVersion: 1.0.0\r\n\r\n";
        break;
      case UpgradeMode::Switching:
        reply = "HTTP/1.1 101 Switching Protocols\r\nTavorinVersion: 1.0.0\r\n\r\n";
        break;
      case UpgradeMode::Oversized:
        reply = "HTTP/1.1 200 OK\r\nTavorinVersion: 1.0.0\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n";
        break;
      case UpgradeMode::Silence:
        // With upgraded_ false, ReadFrames discards everything, so the client gets neither an
        // upgrade reply nor frames.
        upgraded_ = false;
        ReadFrames();  // keeps the connection open and reads whatever comes
        return;
      case UpgradeMode::Disconnect:
        return Close();
    }
    upgraded_ = true;
    // The pushed log record and the configured pushes join the upgrade reply in one write, so the
    // client receives them right after the reply.
    if (server_.config_.pushAfterUpgrade) {
      flatbuffers::FlatBufferBuilder b;
      b.Finish(tavorin::client::BuildRecord(b, tavorin::client::LogMessage{1, 2, "pushed after upgrade"}));
      reply += Frame(8039, 0, Finish(b));
    }
    for (const auto& [type, body] : server_.config_.pushes) reply += Frame(type, 0, body);
    Queue(reply);
    ReadFrames();
  }

  void ReadFrames() {
    auto self = shared_from_this();
    ReadSome([self](const boost::system::error_code& error, std::size_t bytes) {
      if (error) return self->Close();
      self->input_.commit(bytes);
      // Three modes: before the upgrade bytes are dropped, in echo mode they go back unchanged,
      // otherwise they are parsed as frames. When HandleFrames reports a closed connection, no
      // further read is started.
      if (!self->upgraded_) {
        self->input_.consume(self->input_.size());
      } else if (self->server_.config_.echo) {
        self->Queue(std::string(static_cast<const char*>(self->input_.data().data()), self->input_.size()));
        self->input_.consume(self->input_.size());
      } else if (!self->HandleFrames()) {
        return;
      }
      self->ReadFrames();
    });
  }

  // False when the connection was closed.
  bool HandleFrames() {
    // Handles every complete frame in the buffer and keeps a partial one. If a header announces
    // 100 body bytes and 60 have arrived, the loop breaks and the frame waits for the next read.
    while (input_.size() >= MessageHeader::kSize) {
      const auto* data = static_cast<const std::uint8_t*>(input_.data().data());
      const MessageHeader header = MessageHeader::Parse(data);
      if (input_.size() < MessageHeader::kSize + header.length) break;
      // The body is copied before consume, since consume invalidates `data`.
      const std::string body(reinterpret_cast<const char*>(data + MessageHeader::kSize), header.length);
      input_.consume(MessageHeader::kSize + header.length);
      if (!HandleRequest(header, body)) return false;
    }
    return true;
  }

  bool Answer(Reaction reaction, const MessageHeader& header, const std::string& body) {
    return Answer(reaction, header.type, header.sequence, body);
  }

  bool Answer(Reaction reaction, std::uint16_t type, std::uint16_t sequence, const std::string& body) {
    const auto& config = server_.config_;
    // Silence sends nothing and keeps reading, while Disconnect returns false so ReadFrames stops
    // reading.
    switch (reaction) {
      case Reaction::Reply:
        Queue(Frame(type, sequence, body));
        return true;
      case Reaction::ErrorFrame:
        // The configured error code and text replace whatever body the request type would get.
        Queue(Frame(type, sequence, ErrorBody(config.errorCode, config.errorText), true));
        return true;
      case Reaction::Compressed:
        Queue(Frame(type, sequence, Deflate(body), false, true));
        return true;
      case Reaction::BadCompressed:
        // The compressed flag over text that is not zlib data.
        Queue(Frame(type, sequence, "this is not a zlib stream", false, true));
        return true;
      case Reaction::GarbageBody:
        // An explicit length keeps the trailing NUL, 28 bytes in all.
        Queue(Frame(type, sequence, std::string("\xff\xff\xff\x7f garbage, no table here\0", 28)));
        return true;
      case Reaction::EmptyBody:
        Queue(Frame(type, sequence, std::string()));
        return true;
      case Reaction::EmptyTable: {
        flatbuffers::FlatBufferBuilder b;
        // A root table with no fields: it verifies, and every field reads its default.
        b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable())));
        Queue(Frame(type, sequence, Finish(b)));
        return true;
      }
      case Reaction::Silence:
        return true;
      case Reaction::Disconnect:
        Close();
        return false;
    }
    return true;
  }

  bool HandleRequest(const MessageHeader& header, const std::string& body) {
    const auto& config = server_.config_;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    flatbuffers::FlatBufferBuilder b;
    // Only known operations with a body are recorded and verified. The body is recorded before
    // verification, so tests also see malformed ones; a body that fails verification gets error
    // code 1 before any configured reaction is applied.
    if (const auto* operation = tavorin::client::FindOperation(header.type); operation && operation->hasBody) {
      {
        std::lock_guard lock(server_.mutex_);
        server_.request_bodies_.emplace_back(header.type, body);
      }
      if (!tavorin::client::VerifyRequestBody(operation->type, bytes, body.size())) {
        Queue(Frame(header.type, header.sequence, ErrorBody(1, "Malformed request body"), true));
        return true;
      }
    }
    switch (header.type) {
      case 22: {  // GETAUTHENTICATIONNONCE
        // The client must use this nonce when it computes its key, and AUTHENTICATE checks against
        // the same configured value.
        b.Finish(schema::CreateGetAuthenticationNonceResponse(b, b.CreateString(config.nonce)));
        return Answer(config.nonceReaction, header, Finish(b));
      }
      case 8: {  // AUTHENTICATE
        // authentications_ counts each attempt. An attempt is accepted only when the body
        // verifies, the user name matches, the key equals GenerateAuthenticationKey over the
        // configured credentials, nonce and the client nonce, and that client nonce is 32
        // characters.
        ++server_.authentications_;
        bool accepted = false;
        if (tavorin::client::VerifyBody<schema::AuthenticateRequest>(bytes, body.size())) {
          const auto* request = flatbuffers::GetRoot<schema::AuthenticateRequest>(bytes);
          const std::string expected = tavorin::client::GenerateAuthenticationKey(
              config.username, config.password, config.nonce, utility::Text(request->client_nonce()));
          accepted = utility::Text(request->username()) == config.username &&
                     utility::Text(request->key()) == expected && utility::Text(request->client_nonce()).size() == 32;
        }
        if (!accepted) ++server_.refused_authentications_;
        // With the Reply reaction, a refused attempt gets error code 3. Any other reaction applies
        // whether or not the attempt was accepted, and an accepted one is counted as successful
        // even under Disconnect.
        if (config.authenticateReaction == Reaction::Reply && !accepted) {
          Queue(Frame(header.type, header.sequence, ErrorBody(3, "Invalid credentials"), true));
          return true;
        }
        if (accepted) ++server_.successful_authentications_;
        return Answer(config.authenticateReaction, header, std::string());
      }
      case 0: {  // ADDFILE
        if (tavorin::client::VerifyBody<schema::AddFileRequest>(bytes, body.size())) {
          const auto* request = flatbuffers::GetRoot<schema::AddFileRequest>(bytes);
          AddFileRecord record;
          record.mountPoint = utility::Text(request->mount_point());
          record.path = utility::Text(request->path());
          record.fillDisk = request->fill_disk();
          record.numChunks = request->num_chunks();
          record.chunkSize = request->chunk_size();
          record.automount = request->automount();
          // flatbuffers leaves out a scalar equal to its default, so CheckField tells a num_chunks
          // sent explicitly apart from one that was omitted, which both read as the same value.
          record.numChunksStored =
              reinterpret_cast<const flatbuffers::Table*>(request)->CheckField(schema::AddFileRequest::VT_NUM_CHUNKS);
          std::lock_guard lock(server_.mutex_);
          server_.add_files_.push_back(record);
        }
        return Answer(config.addFileReaction, header, std::string());
      }
      case 23:  // GETFILES
        // Built once per session on the first GETFILES and reused for later ones.
        if (files_body_.empty()) files_body_ = FilesReplyBody(config.files);
        return Answer(config.filesReaction, header, files_body_);
      case 24: {  // GETRECEIVERS
        return Answer(config.receiversReaction, header, ReceiversReplyBody(config.receivers));
      }
      case 25:  // GETRECORDINGS
        return Answer(config.recordingsReaction, header, RecordingsReplyBody(config.recordings));
      case 26:  // GETTIME
        return Answer(Reaction::Reply, header, ValueReply(&schema::CreateGetTimeResponse, config.time));
      case 4:  // ADDRECORDING
        // addedReaction governs the recording, recording job and track replies together.
        return Answer(config.addedReaction, header,
                      ValueReply(&schema::CreateAddRecordingResponse, config.addedRecordingToken));
      case 5:  // ADDRECORDINGJOB
        return Answer(config.addedReaction, header,
                      ValueReply(&schema::CreateAddRecordingJobResponse, config.addedRecordingJobToken));
      case 6:  // ADDTRACK
        return Answer(config.addedReaction, header, ValueReply(&schema::CreateAddTrackResponse, config.addedTrackId));
      case 108:  // GETDEVICEIDENTIFIER
        return Answer(config.deviceIdentifierReaction, header,
                      ValueReply(&schema::CreateGetDeviceIdentifierResponse, config.deviceIdentifier));
      case 137: {  // GETBACKUP
        b.Finish(schema::CreateBackup(b, b.CreateVector(config.backup)));
        return Answer(Reaction::Reply, header, Finish(b));
      }
      case 74:  // ENUMSERIALPORTS
        return Answer(Reaction::Reply, header, ListReply(&schema::CreateEnumSerialPortsResponse, config.serialPorts));
      case 113:  // SUBSCRIBEFILESSTATISTICS
        return Answer(Reaction::Reply, header,
                      RecordReply(&schema::CreateSubscribeFileStatisticsResponse, config.filesStatistics));
      case 39:  // SUBSCRIBEHARDWARESTATS
        return Answer(Reaction::Reply, header,
                      RecordReply(&schema::CreateSubscribeHardwareStatsResponse, config.hardwareStats));
      case 82:  // SUBSCRIBEPLUGINLOG
        return Answer(config.subscriptionReaction, header,
                      ListReply(&schema::CreateSubscribePluginLogResponse, config.pluginLog));
      case 42:  // SUBSCRIBERECORDINGLOG
        return Answer(config.subscriptionReaction, header,
                      ListReply(&schema::CreateSubscribeRecordingLogResponse, config.recordingLog));
      case 40:  // SUBSCRIBERECORDINGJOBLOG
        return Answer(config.subscriptionReaction, header,
                      ListReply(&schema::CreateSubscribeRecordingJobLogResponse, config.recordingJobLogs));
      case 41:  // SUBSCRIBERECORDINGJOBSOURCETRACKLOG
        return Answer(
            config.subscriptionReaction, header,
            ListReply(&schema::CreateSubscribeRecordingJobSourceTrackLogResponse, config.recordingJobSourceTrackLogs));
      case 43:  // SUBSCRIBERECORDINGTRACKLOG
        return Answer(config.subscriptionReaction, header,
                      ListReply(&schema::CreateSubscribeRecordingTrackLogResponse, config.recordingTrackLogs));
      case 90:  // SUBSCRIBEUSERDEVICES
        return Answer(config.subscriptionReaction, header,
                      ListReply(&schema::CreateSubscribeUserDevicesResponse, config.userDevices));
      case 37: {  // SUBSCRIBE
        // Only a body that verifies is recorded, with a default VersionTriple when it carries no
        // version. A configured stateBody replaces the reply built from config.state.
        if (tavorin::client::VerifyBody<schema::SubscribeRequest>(bytes, body.size())) {
          const auto* version = flatbuffers::GetRoot<schema::SubscribeRequest>(bytes)->version();
          std::lock_guard lock(server_.mutex_);
          server_.subscribe_requests_.push_back(
              version ? VersionTriple(version->major(), version->minor(), version->build()) : VersionTriple());
        }
        if (!config.stateBody.empty()) return Answer(Reaction::Reply, header, config.stateBody);
        config.state.BuildSubscribeResponse(b);
        return Answer(Reaction::Reply, header, Finish(b));
      }
      case 58: {  // GETSTATE
        if (!config.stateBody.empty()) return Answer(Reaction::Reply, header, config.stateBody);
        return Answer(Reaction::Reply, header, GetStateReplyBody(config.state));
      }
      case 20:  // CREATESTREAM
        b.Finish(tavorin::client::BuildRecord(b, config.createStream));
        // Request types answered through AnswerByType take their reaction and any replacement body
        // from the per-type maps.
        return AnswerByType(header, Finish(b));
      case 60:  // CREATEFINDMOTION
        return AnswerByType(header, ValueReply(&schema::CreateCreateFindMotionResponse, config.findMotionToken));
      case 62:  // GETSNAPSHOT
        b.Finish(schema::CreateGetSnapshotResponse(b, b.CreateVector(config.snapshot)));
        return AnswerByType(header, Finish(b));
      case 63:  // CREATEFINDOBJECT
        return AnswerByType(header, ValueReply(&schema::CreateCreateFindObjectResponse, config.findObjectToken));
      case 73:  // GETOBJECTTRACKSTATISTICSS
        return AnswerByType(header,
                            ListReply(&schema::CreateGetObjectTrackStatisticsResponse, config.objectTrackStatistics));
      case 78:  // GETLOCATIONS
        return AnswerByType(header, ListReply(&schema::CreateGetLocationsResponse, config.locations));
      case 115:  // GETROOTFOLDERS
        return AnswerByType(header, ListReply(&schema::CreateGetRootFoldersResponse, config.rootFolders));
      case 8053:  // GETCHILDFOLDERS
        b.Finish(tavorin::client::BuildRecord(b, config.childFolders));
        return AnswerByType(header, Finish(b));
      default:  // every other request succeeds without payload
        return AnswerByType(header, std::string());
    }
  }

  // The reply of a request type without a reaction member of its own: `body` unless the configuration
  // replaces it or the reaction.
  bool AnswerByType(const MessageHeader& header, const std::string& body) {
    const auto& config = server_.config_;
    // Example: reactions holding 62 → Disconnect makes a snapshot request close the connection; a
    // replyBodies entry sends that body in place of the built one.
    const auto reaction = config.reactions.find(header.type);
    const auto replaced = config.replyBodies.find(header.type);
    return Answer(reaction == config.reactions.end() ? Reaction::Reply : reaction->second, header,
                  replaced == config.replyBodies.end() ? body : replaced->second);
  }

  void Queue(std::string bytes) {
    output_.push_back(std::move(bytes));
    // A write starts only when none is in flight, so async_write calls on a stream never overlap,
    // as Asio requires.
    if (!writing_) WriteNext();
  }

  void WriteNext() {
    if (output_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    // Everything queued so far leaves in one write.
    auto chunk = std::make_shared<std::string>();
    for (auto& piece : output_) *chunk += piece;
    output_.clear();
    auto self = shared_from_this();
    auto done = [self, chunk](const boost::system::error_code& error, std::size_t) {
      if (error) return self->Close();
      self->WriteNext();
    };
    if (stream_) {
      asio::async_write(*stream_, asio::buffer(*chunk), done);
    } else {
      asio::async_write(socket_, asio::buffer(*chunk), done);
    }
  }

  FakeServer& server_;
  tcp::socket socket_;
  // Null on plain TCP connections.
  std::unique_ptr<asio::ssl::stream<tcp::socket&>> stream_;
  asio::streambuf input_;
  std::deque<std::string> output_;
  bool writing_ = false;
  // False until the upgrade is answered; until then, or for good under Silence, incoming bytes are
  // discarded.
  bool upgraded_ = false;
  // Empty until the first GETFILES on this session.
  std::string files_body_;
};

// ---- Server ----------------------------------------------------------------------------------------

FakeServer::FakeServer(FakeServerConfig config) : config_(std::move(config)), acceptor_(io_) {}

// Stop throws only when posting cannot allocate or the join is misused; a test may end there.
FakeServer::~FakeServer() { Stop(); }  // NOLINT(bugprone-exception-escape)

std::string FakeServer::Start(std::uint16_t port) {
  try {
    // The certificate and key are loaded before binding, so a bad file makes Start return the
    // exception text before anything listens.
    if (config_.tls) {
      tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      tls_->use_certificate_chain_file(config_.certFile);
      tls_->use_private_key_file(config_.keyFile, asio::ssl::context::pem);
    }
    // Port 0 asks the system for a free port, read back from local_endpoint.
    const tcp::endpoint endpoint(asio::ip::make_address(config_.address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
  } catch (const std::exception& e) {
    return std::string("fake server: ") + e.what();
  }
  // The accept is queued before the thread runs io_, so run has pending work and does not return
  // at once.
  Accept();
  thread_ = std::thread([this] { io_.run(); });
  return {};
}

void FakeServer::Accept() {
  // Each accept re-arms itself. Once the acceptor is closed in Stop, the handler receives an error
  // and the chain ends.
  acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
    if (error) return;
    ++connections_;
    boost::system::error_code ignored;
    // Small frames leave without Nagle delay.
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(*this, std::move(socket));
    {
      std::lock_guard lock(mutex_);
      // sessions_ is read through lock() in Stop, so it keeps sessions only weakly; pending
      // handlers keep each session alive.
      sessions_.push_back(session);
    }
    session->Start();
    Accept();
  });
}

void FakeServer::Stop() {
  // After a join the thread is no longer joinable, so only the first Stop after Start does
  // anything.
  if (!thread_.joinable()) return;
  // Both lambdas run on the io thread in the order posted, so the acceptor and the sessions are
  // closed before io_.stop.
  asio::post(io_, [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    std::lock_guard lock(mutex_);
    for (auto& weak : sessions_) {
      if (auto session = weak.lock()) session->Close();
    }
  });
  // Give the closed sessions their completions, then stop for good.
  asio::post(io_, [this] { io_.stop(); });
  thread_.join();
}

std::vector<AddFileRecord> FakeServer::AddFileRequests() const {
  std::lock_guard lock(mutex_);
  return add_files_;
}

std::vector<std::string> FakeServer::UpgradeRequests() const {
  std::lock_guard lock(mutex_);
  return upgrade_requests_;
}

std::vector<std::string> FakeServer::RequestBodies(std::uint16_t type) const {
  // The bodies of one request type, in the order they arrived.
  std::lock_guard lock(mutex_);
  std::vector<std::string> bodies;
  for (const auto& [t, body] : request_bodies_) {
    if (t == type) bodies.push_back(body);
  }
  return bodies;
}

std::vector<VersionTriple> FakeServer::SubscribeRequests() const {
  std::lock_guard lock(mutex_);
  return subscribe_requests_;
}

std::vector<std::string> FakeServer::ServerNames() const {
  std::lock_guard lock(mutex_);
  return server_names_;
}

// ---- Sample data -----------------------------------------------------------------------------------

std::vector<tavorin::client::File> SampleFiles() {
  // Files 101 to 103; the sample recordings' video tracks refer to 101 and 103 and also to 999,
  // which is none of them.
  return {
      {101, "/mnt/disk1", "/mnt/disk1/tavorin.dat", 64, 1048576, true, 1, 1},
      {102, "/mnt/disk2", "/mnt/disk2/tavorin.dat", 0, 1048576, false, 0, 0},
      {103, "/mnt/nas", "/mnt/nas/archive.dat", 512, 4194304, true, 2, 1},
  };
}

std::vector<tavorin::client::Receiver> SampleReceivers() {
  // Receivers 201 and 202; sample recording sources refer to 201 for even indexes and to 299,
  // which is neither, for odd ones. The second receiver keeps the defaults of its other fields.
  tavorin::client::Receiver front;
  front.token = 201;
  front.mode = 1;
  front.mediauri = "rtsp://192.0.2.10/stream1";
  front.autocreated = true;
  front.parameters = {"transport=tcp", "profile=main"};
  tavorin::client::Receiver back;
  back.token = 202;
  back.mode = 0;
  back.mediauri = "rtsp://192.0.2.11/live";
  return {front, back};
}

std::vector<tavorin::client::Recording> SampleRecordings(std::size_t count) {
  std::vector<tavorin::client::Recording> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    tavorin::client::Recording r;
    // Tokens are offset by the index: recording 1000+i, job 3000+i, source 4000+i, track 5000+i.
    // Even indexes get Front door, coordinates, adaptive streaming and receiver 201; indexes
    // divisible by 3 get an active job and recording type 2. For i = 3: token 1003, Car park, no
    // coordinates, active job 3003, type 2, receiver 299.
    r.token = 1000 + i;
    r.text1 = "";
    r.name = "Camera " + std::to_string(i + 1);
    r.location = i % 2 == 0 ? "Front door" : "Car park";
    r.description = "Recording " + std::to_string(i + 1);
    r.text5 = "";
    r.text6 = "";
    r.retentiontime = 604800;
    r.adaptivestreaming = i % 2 == 0;
    r.relativelocation = false;
    // Only the first recording has orientation 0.
    r.orientation = i == 0 ? 0.0 : 1234567.0;
    if (i % 2 == 0) {
      r.latitude = 51.5;
      r.longitude = -0.125;
    }
    if (i % 3 == 0) r.activejob = 3000 + i;
    r.recordingtype = static_cast<std::uint16_t>(i % 3 == 0 ? 2 : 1);
    tavorin::client::RecordingTrack video;
    video.id = 1;
    video.token = "video";
    video.tracktype = 0;
    video.description = "Main video";
    video.flushfrequency = 10;
    video.files = {101, 103, 999};
    video.codecindices = {tavorin::client::CodecIndex{1, 3, "profile-level-id=42e01f", 0}};
    tavorin::client::RecordingTrack audio;
    audio.id = 2;
    audio.token = "audio";
    audio.tracktype = 1;
    audio.description = "Microphone";
    audio.encrypt = true;
    r.tracks = {video, audio};
    tavorin::client::RecordingJob job;
    job.token = 3000 + i;
    job.name = "Continuous";
    job.enabled = true;
    job.priority = 5;
    tavorin::client::RecordingJobSource source;
    source.token = 4000 + i;
    source.type = 1;
    source.receiver = i % 2 == 0 ? 201 : 299;
    tavorin::client::RecordingJobSourceTrack track;
    track.token = 5000 + i;
    track.recordingtrackid = 1;
    track.state = 1;
    track.parameters = {"a", "b"};
    source.tracks = {track};
    job.sources = {source};
    r.jobs = {job};
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace testing_support
