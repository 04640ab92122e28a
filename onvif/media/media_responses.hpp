#pragma once
// The 68 response classes of the media service, one per row of operations.def, over the common
// base MediaResponse (client, local address, latency, error text). Plain values: each hand-off copies
// them; nothing in them is shared between threads except the client's reference count.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "onvif/client.hpp"
#include "onvif/schema/media_values.hpp"

namespace onvif::media {

class MediaClient;

class MediaResponse {
 public:
  // The signals hold their client as the core type; every media response belongs to a MediaClient.
  MediaResponse(const std::shared_ptr<Client>& client, const boost::asio::ip::address& localEndpoint,
                std::int64_t latencyMs, const std::string& message);

  std::shared_ptr<MediaClient> client_;
  boost::asio::ip::address localendpoint_;
  std::int64_t latency_;
  std::string message_;  // empty on success
};

// The data form and the data member of the payload shapes: nothing, one optional value, a list.
#define ONVIF_MEDIA_RESPONSE_NONE(Operation)
#define ONVIF_MEDIA_RESPONSE_ONE(Operation, Type, member, Child) \
  ONVIF_MEDIA_RESPONSE_DATA(Operation, std::optional<Type>, member)
#define ONVIF_MEDIA_RESPONSE_LIST(Operation, Type, member, Child) \
  ONVIF_MEDIA_RESPONSE_DATA(Operation, std::vector<Type>, member)
#define ONVIF_MEDIA_RESPONSE_DATA(Operation, DataType, member)                                                \
  Operation##Response(const std::shared_ptr<Client>& client, const boost::asio::ip::address& localEndpoint, \
                      std::int64_t latencyMs, const std::string& message, DataType data)                    \
      : MediaResponse(client, localEndpoint, latencyMs, message), member(std::move(data)) {}                \
  DataType member;

#define ONVIF_MEDIA_OPERATION(Operation, Request, Payload, ...)                                               \
  class Operation##Response : public MediaResponse {                                                          \
   public:                                                                                                    \
    /* The error form: the data member stays empty. */                                                        \
    Operation##Response(const std::shared_ptr<Client>& client, const boost::asio::ip::address& localEndpoint, \
                        std::int64_t latencyMs, const std::string& message)                                   \
        : MediaResponse(client, localEndpoint, latencyMs, message) {}                                         \
    Operation##Response(const Operation##Response&) = default;                                                \
    Operation##Response& operator=(const Operation##Response&) = default;                                     \
    virtual ~Operation##Response() = default;                                                                 \
    ONVIF_MEDIA_RESPONSE_##Payload(Operation __VA_OPT__(, ) __VA_ARGS__)                                      \
  };
#include "onvif/media/operations.def"

#undef ONVIF_MEDIA_RESPONSE_DATA
#undef ONVIF_MEDIA_RESPONSE_NONE
#undef ONVIF_MEDIA_RESPONSE_ONE
#undef ONVIF_MEDIA_RESPONSE_LIST

}  // namespace onvif::media
