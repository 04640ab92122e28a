#pragma once
// The command line's server connection: a Client that ignores every notification.
#include <boost/asio/io_context.hpp>

#include "client/client.hpp"

namespace cli {

class Connection : public tavorin::client::Client {
 public:
  explicit Connection(boost::asio::io_context& io_context);
  ~Connection() override;

  // Every push is ignored; the parameter names stay for documentation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Required, Params, Args) \
  void Name Params override {}
#include "client/notifications.def"
#pragma GCC diagnostic pop
  // A connection the server closed will answer nothing more: the requests in flight fail now instead
  // of after their reply time-out.
  void OnDisconnected() override { Destroy(); }
  void Subscribed(const tavorin::client::SUBSCRIBERESPONSE&) override {}
};

}  // namespace cli
