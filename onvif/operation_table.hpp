#pragma once
// What the ONVIF service clients generate from their operation tables (event/operations.def,
// device/operations.def): the response classes with their data members, the parser's readers of
// those members, and the parameter lists of the three call styles. No state; any thread.
//
// A response's data members are listed once as a parenthesised list of fields, each
// (KIND, Type, Member):
//   ONE        std::optional<Type>: the first child element named Member, read as Type;
//   MANY       std::vector<Type>: every child element named Member, in document order;
//   SELF_ENUM  std::optional<Type>: the text of the selected element itself, as an enumeration;
//   BACKUPS    std::vector<Type>: every child named Member, with its MTOM attachment resolved.
// Children are matched by local name, so any prefix and namespace is accepted.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <pugixml.hpp>

#include "onvif/client.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/reply_decoding.hpp"
#include "onvif/schema/xml_element_value.hpp"

// ---- preprocessor helpers -------------------------------------------------------------------------
#define ONVIF_PP_UNPAREN(...) __VA_ARGS__
#define ONVIF_PP_APPLY(macro, ...) macro(__VA_ARGS__)
#define ONVIF_PP_PARENS ()
#define ONVIF_PP_EXPAND(...) ONVIF_PP_EXPAND3(ONVIF_PP_EXPAND3(ONVIF_PP_EXPAND3(__VA_ARGS__)))
#define ONVIF_PP_EXPAND3(...) ONVIF_PP_EXPAND2(ONVIF_PP_EXPAND2(ONVIF_PP_EXPAND2(__VA_ARGS__)))
#define ONVIF_PP_EXPAND2(...) ONVIF_PP_EXPAND1(ONVIF_PP_EXPAND1(ONVIF_PP_EXPAND1(__VA_ARGS__)))
#define ONVIF_PP_EXPAND1(...) __VA_ARGS__
// macro(item) for every item of the list, no separator (enough depth for 27 items).
#define ONVIF_PP_FOR_EACH(macro, ...) __VA_OPT__(ONVIF_PP_EXPAND(ONVIF_PP_FOR_EACH_I(macro, __VA_ARGS__)))
#define ONVIF_PP_FOR_EACH_I(macro, first, ...) \
  macro first __VA_OPT__(ONVIF_PP_FOR_EACH_AGAIN ONVIF_PP_PARENS(macro, __VA_ARGS__))
#define ONVIF_PP_FOR_EACH_AGAIN() ONVIF_PP_FOR_EACH_I

// ---- fields -----------------------------------------------------------------------------------------
#define ONVIF_FIELD_TYPE_ONE(Type) std::optional<Type>
#define ONVIF_FIELD_TYPE_SELF_ENUM(Type) std::optional<Type>
#define ONVIF_FIELD_TYPE_MANY(Type) std::vector<Type>
#define ONVIF_FIELD_TYPE_BACKUPS(Type) std::vector<Type>
#define ONVIF_FIELD_TYPE(Kind, Type) ONVIF_FIELD_TYPE_##Kind(Type)

#define ONVIF_FIELD_MEMBER(Kind, Type, Member) ONVIF_FIELD_TYPE(Kind, Type) Member;
#define ONVIF_FIELD_PARAM(Kind, Type, Member) , ONVIF_FIELD_TYPE(Kind, Type) Member##_
#define ONVIF_FIELD_INIT(Kind, Type, Member) , Member(std::move(Member##_))
#define ONVIF_FIELD_READ(Kind, Type, Member) , ::onvif::reply::Read##Kind<Type>(reply, #Member)

// The data constructor, only for a response with fields.
#define ONVIF_RESPONSE_DATA_CTOR(Class, Base, ...)                                                                     \
  __VA_OPT__(Class(std::shared_ptr<::onvif::Client> client, const boost::asio::ip::address& localendpoint,             \
                   std::int64_t latency, const std::string& message ONVIF_PP_FOR_EACH(ONVIF_FIELD_PARAM, __VA_ARGS__)) \
             : Base(std::move(client), localendpoint, latency, message)                                                \
                 ONVIF_PP_FOR_EACH(ONVIF_FIELD_INIT, __VA_ARGS__){})

// One response class: the error form, the data form (when there are fields), copy and move (a
// reply's values are moved on their way to the caller, never copied), a virtual destructor and the
// data members in field order.
#define ONVIF_RESPONSE_CLASS(Class, Base, Fields)                                                 \
  class Class : public Base {                                                                     \
   public:                                                                                        \
    Class(std::shared_ptr<::onvif::Client> client, const boost::asio::ip::address& localendpoint, \
          std::int64_t latency, const std::string& message)                                       \
        : Base(std::move(client), localendpoint, latency, message) {}                             \
    ONVIF_PP_APPLY(ONVIF_RESPONSE_DATA_CTOR, Class, Base, ONVIF_PP_UNPAREN Fields)                \
    Class(const Class&) = default;                                                                \
    Class(Class&&) noexcept = default;                                                            \
    Class& operator=(const Class&) = default;                                                     \
    Class& operator=(Class&&) noexcept = default;                                                 \
    virtual ~Class() = default;                                                                   \
    ONVIF_PP_APPLY(ONVIF_PP_FOR_EACH, ONVIF_FIELD_MEMBER, ONVIF_PP_UNPAREN Fields)                \
  };

// The parser's arguments after the message: one reader call per field, each with a leading comma.
#define ONVIF_RESPONSE_READS(Fields) ONVIF_PP_APPLY(ONVIF_PP_FOR_EACH, ONVIF_FIELD_READ, ONVIF_PP_UNPAREN Fields)

// The parameter list of the callback style: the operation's parameters, then the callback.
#define ONVIF_CALLBACK_PARAMS_I(Response, ...) \
  (__VA_ARGS__ __VA_OPT__(, ) std::function<void(const Response&)> callback)
#define ONVIF_CALLBACK_PARAMS(Response, Params) \
  ONVIF_PP_APPLY(ONVIF_CALLBACK_PARAMS_I, Response, ONVIF_PP_UNPAREN Params)

namespace onvif {

// The part every response of every service shares: who carried the request, over which local
// address, how long it took, and the error text (empty on success). No virtual function.
class ServiceResponse {
 public:
  ServiceResponse(std::shared_ptr<Client> client, const boost::asio::ip::address& localendpoint, std::int64_t latency,
                  const std::string& message)
      : client(std::move(client)), localendpoint(localendpoint), latency(latency), message(message) {}

  std::shared_ptr<Client> client;
  boost::asio::ip::address localendpoint;
  std::int64_t latency;
  std::string message;
};

namespace reply {

// A reply that must not be delivered as a success; the parser turns it into an error completion.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reply element an operation's values are read from, and the reply's attachments.
struct Reply {
  pugi::xml_node element;
  const AttachmentMap& attachments;
};

// The text after the last ':' of a qualified name.
inline const char* LocalName(const char* name) {
  const char* local = name;
  for (const char* c = name; *c; ++c) {
    if (*c == ':') local = c + 1;
  }
  return local;
}

// The first child element of `parent` whose local name is `name`; empty when there is none.
inline pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && std::strcmp(LocalName(child.name()), name) == 0) return child;
  }
  return {};
}

// One value from an element: its text, its flag (pugixml's as_bool: first character 1, t, T, y or
// Y), the element kept as it is, or the schema type's parse constructor.
template <class T>
T ValueOf(const pugi::xml_node& node) {
  if constexpr (std::is_same_v<T, std::string>) {
    return node.text().get();
  } else if constexpr (std::is_same_v<T, bool>) {
    return node.text().as_bool(false);
  } else {
    return T(node);
  }
}

template <class T>
std::optional<T> GetElement(const pugi::xml_node& parent, const char* name) {
  const pugi::xml_node node = Child(parent, name);
  if (!node) return std::nullopt;
  std::optional<T> value;
  schema::Store(value, ValueOf<T>(node));
  return value;
}

// Counted first: the list is allocated once, at its size, and a reply whose list alone would pass
// the decoding budget is refused before anything is parsed.
template <class T>
std::vector<T> GetElements(const pugi::xml_node& parent, const char* name) {
  const auto matches = [name](const pugi::xml_node& child) {
    return child.type() == pugi::node_element && std::strcmp(LocalName(child.name()), name) == 0;
  };
  std::size_t count = 0;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) count += matches(child);
  ReplyDecoding::Expect(count * sizeof(T));
  std::vector<T> values;
  values.reserve(count);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (matches(child)) schema::Store(values, ValueOf<T>(child));
  }
  return values;
}

template <class T>
std::optional<T> ReadONE(const Reply& reply, const char* name) {
  return GetElement<T>(reply.element, name);
}

template <class T>
std::vector<T> ReadMANY(const Reply& reply, const char* name) {
  return GetElements<T>(reply.element, name);
}

// The selected element's own text as an enumeration (compared without regard to case); unset for
// a text that names no enumerator.
template <class T>
std::optional<T> ReadSELF_ENUM(const Reply& reply, const char* /*name*/) {
  return EnumFromText<T>(reply.element.text().get());
}

// Defined by the device client (backup files with their MTOM attachments).
template <class T>
std::vector<T> ReadBACKUPS(const Reply& reply, const char* name);

// "/*[local-name()='Envelope']/*[local-name()='Body']" and then each step of `path` ("A" or "A/B").
pugi::xml_node SelectResponse(const pugi::xml_document& document, const char* path);

// The error of a reply without its response element `reported` (as the texts name it): the reason of
// the SOAP fault the body holds instead (some cameras send faults with a success status), else
// "/Envelope/Body/" + reported + " element not found".
std::string MissingResponse(const pugi::xml_document& document, std::string_view reported);

}  // namespace reply
}  // namespace onvif
