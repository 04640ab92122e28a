#pragma once
// Private to the media client's units: selects rows of operations.def by payload shape and request
// shape, so that each unit (media_unit_*.cpp) defines the response classes, instantiates the signals
// and defines the entry points and reply readers of a few operations only, which keeps every compile
// unit small. A unit redefines the selectors of its shapes (function-like, taking the payload
// columns) to give ONVIF_MEDIA_UNIT_KEEP, includes the schema values that its rows carry or take
// (onvif/schema/media_values.hpp) if any, and then includes media_unit.inc.
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "onvif/media/media_bodies.hpp"
#include "onvif/media/media_client_class.hpp"
#include "onvif/media/media_response.hpp"
#include "onvif/media/media_signals.hpp"
#include "onvif/operation_signal_impl.hpp"

#define ONVIF_MEDIA_UNIT_KEEP(...) __VA_ARGS__
#define ONVIF_MEDIA_UNIT_SKIP(...)

// The request shape of a Request column entry.
#define ONVIF_MEDIA_REQUEST_KIND_NOARGS() NOARGS
#define ONVIF_MEDIA_REQUEST_KIND_TOKEN(Name) TOKEN
#define ONVIF_MEDIA_REQUEST_KIND_OPTIONS() OPTIONS
#define ONVIF_MEDIA_REQUEST_KIND_BINDING() BINDING
#define ONVIF_MEDIA_REQUEST_KIND_CREATE() CREATE
#define ONVIF_MEDIA_REQUEST_KIND_SETTER(Type) SETTER
#define ONVIF_MEDIA_REQUEST_KIND_STREAM() STREAM

#define ONVIF_MEDIA_UNIT_CAT(a, b) ONVIF_MEDIA_UNIT_CAT_I(a, b)
#define ONVIF_MEDIA_UNIT_CAT_I(a, b) a##_##b
// ONVIF_MEDIA_UNIT_KEEP or ONVIF_MEDIA_UNIT_SKIP for a row: the selector of its payload and request
// shapes, given the payload columns.
#define ONVIF_MEDIA_IN_UNIT(Request, Payload, ...) \
  ONVIF_MEDIA_UNIT_CAT(ONVIF_MEDIA_IN_UNIT_##Payload, ONVIF_MEDIA_REQUEST_KIND_##Request)(__VA_ARGS__)

#define ONVIF_MEDIA_IN_UNIT_NONE_NOARGS(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_NONE_TOKEN(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_NONE_OPTIONS(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_NONE_BINDING(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_NONE_CREATE(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_NONE_SETTER(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_NONE_STREAM(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_NOARGS(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_TOKEN(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_OPTIONS(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_BINDING(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_CREATE(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_SETTER(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_ONE_STREAM(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_LIST_NOARGS(...) ONVIF_MEDIA_LIST_GROUP(__VA_ARGS__)
#define ONVIF_MEDIA_IN_UNIT_LIST_TOKEN(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_LIST_OPTIONS(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_LIST_BINDING(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_LIST_CREATE(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_LIST_SETTER(...) ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_IN_UNIT_LIST_STREAM(...) ONVIF_MEDIA_UNIT_SKIP

// The list queries without arguments come in two groups, by reply element, each too large for one
// unit with the other: the configuration lists and the source and profile lists. A new reply
// element there needs its group here (the build fails without one).
#define ONVIF_MEDIA_LIST_GROUP(Type, member, Child) ONVIF_MEDIA_UNIT_CAT(ONVIF_MEDIA_LIST_GROUP, Child)
#define ONVIF_MEDIA_LIST_GROUP_Configurations ONVIF_MEDIA_LISTS_CONFIGURATIONS
#define ONVIF_MEDIA_LIST_GROUP_AudioSources ONVIF_MEDIA_LISTS_SOURCES_PROFILES
#define ONVIF_MEDIA_LIST_GROUP_Profiles ONVIF_MEDIA_LISTS_SOURCES_PROFILES
#define ONVIF_MEDIA_LIST_GROUP_VideoSources ONVIF_MEDIA_LISTS_SOURCES_PROFILES
#define ONVIF_MEDIA_LISTS_CONFIGURATIONS ONVIF_MEDIA_UNIT_SKIP
#define ONVIF_MEDIA_LISTS_SOURCES_PROFILES ONVIF_MEDIA_UNIT_SKIP

// The body of each request shape (media_bodies.hpp); `operation` is the operation's name.
#define ONVIF_MEDIA_BODY_NOARGS() body::NoArgs(operation)
#define ONVIF_MEDIA_BODY_TOKEN(Name) body::Token(operation, #Name, token)
#define ONVIF_MEDIA_BODY_OPTIONS() body::Options(operation, configuration_token, profile_token)
#define ONVIF_MEDIA_BODY_BINDING() body::Binding(operation, profile_token, configuration_token)
#define ONVIF_MEDIA_BODY_CREATE() body::Create(operation, name, token)
#define ONVIF_MEDIA_BODY_SETTER(Type) body::Setter(operation, configuration.ToXml("media:Configuration"))
#define ONVIF_MEDIA_BODY_STREAM() body::Stream(operation, stream_setup.ToXml("media:StreamSetup"), profile_token)
// The arguments that forward an entry point's parameters to its body builder.
#define ONVIF_MEDIA_ARGS_NOARGS()
#define ONVIF_MEDIA_ARGS_TOKEN(Name) token
#define ONVIF_MEDIA_ARGS_OPTIONS() configuration_token, profile_token
#define ONVIF_MEDIA_ARGS_BINDING() profile_token, configuration_token
#define ONVIF_MEDIA_ARGS_CREATE() name, token
#define ONVIF_MEDIA_ARGS_SETTER(Type) configuration
#define ONVIF_MEDIA_ARGS_STREAM() stream_setup, profile_token

namespace onvif::media::unit {

inline CommandParams ToService(const std::string& address, std::string body) {
  CommandParams command;
  command.url = address;
  command.body = std::move(body);
  return command;
}

}  // namespace onvif::media::unit

// The four entry points of one operation. The body is built before the signal is looked at, so a
// writer's exception leaves before anything is sent or registered.
#define ONVIF_MEDIA_ENTRY_POINTS(Operation, Request)                                                    \
  std::string MediaClient::Operation##Body(ONVIF_MEDIA_PARAMS_##Request) {                              \
    constexpr const char* operation = #Operation;                                                       \
    return ONVIF_MEDIA_BODY_##Request;                                                                  \
  }                                                                                                     \
  void MediaClient::Operation(ONVIF_MEDIA_PARAMS_##Request) {                                           \
    CommandParams command = unit::ToService(GetAddress(), Operation##Body(ONVIF_MEDIA_ARGS_##Request)); \
    Dispatch(signals_, &Signals::Operation, std::move(command));                                        \
  }                                                                                                     \
  Connection MediaClient::Operation##Callback(                                                          \
      ONVIF_MEDIA_PARAMS_C_##Request std::function<void(const Operation##Response&)> callback) {        \
    CommandParams command = unit::ToService(GetAddress(), Operation##Body(ONVIF_MEDIA_ARGS_##Request)); \
    return DispatchCallback(signals_, &Signals::Operation, std::move(command), std::move(callback));    \
  }                                                                                                     \
  std::future<Operation##Response> MediaClient::Operation##Future(ONVIF_MEDIA_PARAMS_##Request) {       \
    CommandParams command = unit::ToService(GetAddress(), Operation##Body(ONVIF_MEDIA_ARGS_##Request)); \
    return DispatchFuture(signals_, &Signals::Operation, std::move(command));                           \
  }

// The reply reader of one operation, by payload shape (see media_signals.hpp).
#define ONVIF_MEDIA_READ_NONE()
#define ONVIF_MEDIA_READ_ONE(Type, member, Child) , reply::GetElement<Type>(response, #Child)
#define ONVIF_MEDIA_READ_LIST(Type, member, Child) , reply::GetElements<Type>(response, #Child)
#define ONVIF_MEDIA_REPLY_READER(Operation, Payload, ...)                                                              \
  void unit::Reply##Operation(MediaClient::Signals& signals, RequestHandle handle,                                     \
                              const boost::asio::ip::address& localAddress, std::int64_t latencyMs,                    \
                              [[maybe_unused]] const pugi::xml_node& response) {                                       \
    signals.Operation->Signal(handle, localAddress, latencyMs, std::string() ONVIF_MEDIA_READ_##Payload(__VA_ARGS__)); \
  }
