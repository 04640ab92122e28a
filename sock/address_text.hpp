#pragma once
// Reading host texts of the socket layer.
#include <optional>
#include <string>

#include <boost/asio/ip/address.hpp>

namespace sock {

// An IP literal: IPv6 notation first, then IPv4 dotted notation; brackets are not accepted.
std::optional<boost::asio::ip::address> ParseIpLiteral(const std::string& host);

// A proxy host may be written "[v6 address]"; the brackets are URL syntax, not part of the address.
std::string StripBrackets(const std::string& host);

}  // namespace sock
