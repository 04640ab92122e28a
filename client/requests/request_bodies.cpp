#include "client/requests/request_bodies.hpp"

#include <type_traits>

#include "client/model/records_state.hpp"
#include "client/model/verify_body.hpp"
#include "requests_add_generated.h"
#include "requests_change_generated.h"
#include "requests_generated.h"
#include "requests_settings_generated.h"
#include "requests_stream_generated.h"

namespace tavorin::client {
namespace {

// One argument of a request table's Create function: texts, lists and records are written into the
// builder first (their offsets are what the table stores); scalars and structs pass as they are.
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
concept MappedRecord = requires {
  typename TableMap<T>::Table;
};

template <class T>
auto Put(flatbuffers::FlatBufferBuilder& builder, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return builder.CreateString(value);
  } else if constexpr (MappedRecord<T>) {
    return BuildTable<TableMap<T>>(builder, value);
  } else if constexpr (IsVector<T>::value) {
    using Element = typename T::value_type;
    if constexpr (std::is_same_v<Element, std::string>) {
      return builder.CreateVectorOfStrings(value);
    } else if constexpr (MappedRecord<Element>) {
      return builder.CreateVector(BuildTableList<TableMap<Element>>(builder, value));
    } else {
      static_assert(std::is_scalar_v<Element>, "a list of this element needs a hand-written body");
      return builder.CreateVector(value);
    }
  } else {
    static_assert(std::is_scalar_v<T>, "an argument of this type needs a hand-written body");
    return value;
  }
}

// Every operand is put into the builder before the table starts (the Create function's arguments are
// all evaluated before it runs); the order among them does not change the table.
template <class Table, class... Fields, class... A>
flatbuffers::Offset<void> CreateRequest(flatbuffers::FlatBufferBuilder& builder,
                                        flatbuffers::Offset<Table> (*create)(flatbuffers::FlatBufferBuilder&,
                                                                             Fields...),
                                        const A&... fields) {
  static_assert(sizeof...(Fields) == sizeof...(A), "one expression per field of the request table");
  return create(builder, Put(builder, fields)...).Union();
}

}  // namespace

#define TAVORIN_REQUEST(Operation, Params, Args)
#define TAVORIN_REQUEST_BODY(Operation, Params, Args)
#define TAVORIN_REQUEST_FIELDS(Operation, Params, Args, Fields)                                                       \
  flatbuffers::Offset<void> BuildBody TAVORIN_PP_PREPEND(                                                             \
      (RequestTag<Row(OperationRow::Operation).type>, flatbuffers::FlatBufferBuilder & builder),                      \
      TAVORIN_PP_STRIP Params) {                                                                                      \
    return CreateRequest TAVORIN_PP_PREPEND((builder, &schema::Create##Operation##Request), TAVORIN_PP_STRIP Fields); \
  }
#include "client/requests/requests.def"

flatbuffers::Offset<void> BuildBody(RequestTag<MessageType::SUBSCRIBE>, flatbuffers::FlatBufferBuilder& builder,
                                    const VersionTriple& version) {
  // The wire struct holds signed members; each keeps its 32 bits unchanged.
  const schema::Version wire(static_cast<std::int32_t>(version.major_), static_cast<std::int32_t>(version.minor_),
                             static_cast<std::int32_t>(version.build_));
  return schema::CreateSubscribeRequest(builder, &wire).Union();
}

bool VerifyRequestBody(MessageType type, const std::uint8_t* body, std::size_t length) {
  switch (type) {
#define TAVORIN_REQUEST(Operation, Params, Args)
#define TAVORIN_REQUEST_BODY(Operation, Params, Args) \
  case Row(OperationRow::Operation).type:             \
    return VerifyBody<schema::Operation##Request>(body, length);
#include "client/requests/requests.def"
    default:
      return false;
  }
}

}  // namespace tavorin::client
