#pragma once
// A server client that ignores every pushed notification and the disconnection, for benchmarks, fuzz
// targets and tests that look only at replies. Threads: those of tavorin::client::Client.
#include "client/client.hpp"

namespace testing_support {

class QuietClient : public tavorin::client::Client {
 public:
  using Client::Client;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Required, Params, Args) \
  void Name Params override {}
#include "client/notifications.def"
#pragma GCC diagnostic pop
  void OnDisconnected() override {}
  void Subscribed(const tavorin::client::SUBSCRIBERESPONSE&) override {}
};

}  // namespace testing_support
