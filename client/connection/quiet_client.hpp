#pragma once
// A server client that ignores every pushed notification and the disconnection: for the command line,
// benchmarks, fuzz targets and tests that look only at replies. Threads: those of tavorin::client::Client
// (every notification reaches Notified on the thread that dispatched it, under the client's mutex).
#include <string_view>

#include "client/connection/client.hpp"

namespace tavorin::client {

class QuietClient : public Client {
 public:
  using Client::Client;

  // Each notification ends here, by its name in notifications.def, after its conversion; by default it
  // is dropped. A test overrides this to see which pushes arrived.
  virtual void Notified(std::string_view /*name*/) {}

  // The parameter names of the .def rows stay for documentation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Map, Params, Args) \
  void Name Params override { Notified(#Name); }
#include "client/notifications/notifications.def"
#pragma GCC diagnostic pop
  void OnDisconnected() override {}
  void Subscribed(const SUBSCRIBERESPONSE&) override {}
};

}  // namespace tavorin::client
