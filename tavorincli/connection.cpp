#include "tavorincli/connection.hpp"

#include <memory>

namespace cli {

Connection::Connection(boost::asio::io_context& io_context)
    : QuietClient(io_context, std::make_shared<lockscope::Mutex>("cli::Connection::mutex_")) {}

// The pending requests complete while this object is still whole. When the tear-down cannot be made
// here (it allocates), the Client's destructor ends them.
Connection::~Connection() {
  try {
    Client::Destroy();
  } catch (...) {
  }
}

void Connection::OnDisconnected() {
  try {
    Destroy();
  } catch (...) {
  }
}

}  // namespace cli
