/*
 * Turns host texts into addresses: a literal is tried as IPv6, then as IPv4, with parse errors
 * kept in an error_code instead of thrown. Bracket removal is a separate step.
 */
#include "sock/address_text.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

namespace sock {

std::optional<boost::asio::ip::address> ParseIpLiteral(const std::string& host) {
  boost::system::error_code error;
  const auto v6 = boost::asio::ip::make_address_v6(host, error);
  if (!error) return boost::asio::ip::address(v6);
  const auto v4 = boost::asio::ip::make_address_v4(host, error);
  if (!error) return boost::asio::ip::address(v4);
  return std::nullopt;
}

std::string StripBrackets(const std::string& host) {
  // Only a text that both starts with '[' and ends with ']' loses them, so "[]" gives "" while "["
  // or "[::1" comes back unchanged.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace sock
