#pragma once
// A plain TCP peer on loopback for the server client's tests: it accepts one connection and runs a
// script on it with blocking calls on its own thread, and helpers that write frames by hand. Threads:
// made and destroyed on the test's thread; the destructor waits for the script to end, so the script
// must end by itself (for example when the client closes the connection).
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <flatbuffers/flatbuffers.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>

#include "client/connection/message_header.hpp"

namespace testing_support {

class RawPeer {
 public:
  using Script = std::function<void(boost::asio::ip::tcp::socket&)>;
  explicit RawPeer(Script script)
      : acceptor_(io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this, script = std::move(script)] {
      boost::asio::ip::tcp::socket socket(io_);
      acceptor_.accept(socket);
      script(socket);
    });
  }
  ~RawPeer() { thread_.join(); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

inline std::string ReadBytes(boost::asio::ip::tcp::socket& socket, std::size_t n) {
  std::string data(n, '\0');
  boost::asio::read(socket, boost::asio::buffer(data));
  return data;
}

// A frame: the 12-byte header (error and compressed flags as given) and the body.
inline std::string FrameBytes(std::uint16_t type, std::uint16_t sequence, const std::string& body, bool error = false,
                              bool compressed = false) {
  const auto header =
      tavorin::client::MessageHeader(static_cast<std::uint32_t>(body.size()), error, compressed, type, sequence)
          .Serialize();
  return std::string(reinterpret_cast<const char*>(header.data()), header.size()) + body;
}

inline std::string FrameBytes(std::uint16_t type, std::uint16_t sequence, const flatbuffers::FlatBufferBuilder& body,
                              bool error = false) {
  return FrameBytes(type, sequence, std::string(reinterpret_cast<const char*>(body.GetBufferPointer()), body.GetSize()),
                    error);
}

}  // namespace testing_support
