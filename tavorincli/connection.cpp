#include "tavorincli/connection.hpp"

#include <memory>

namespace cli {

Connection::Connection(boost::asio::io_context& io_context)
    : QuietClient(io_context, std::make_shared<lockscope::Mutex>("cli::Connection::mutex_")) {}

// The pending requests complete while this object is still whole.
Connection::~Connection() { Client::Destroy(); }

void Connection::OnDisconnected() { Destroy(); }

}  // namespace cli
