#pragma once
// The command line's server connection: a Client that ignores every notification. Threads: those of
// tavorin::client::Client.
#include <boost/asio/io_context.hpp>

#include "client/connection/quiet_client.hpp"

namespace cli {

class Connection : public tavorin::client::QuietClient {
 public:
  explicit Connection(boost::asio::io_context& io_context);
  // Throws nothing.
  ~Connection() override;

  // A connection the server closed will answer nothing more: the requests in flight fail now instead
  // of after their reply time-out (or, when the tear-down cannot be made, at it).
  void OnDisconnected() override;
};

}  // namespace cli
