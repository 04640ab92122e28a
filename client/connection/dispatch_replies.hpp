#pragma once
// The reply rows of the frame dispatcher: the decoding of every reply, one function per request kind
// (Client::DispatchReply<Type>). Included only by the dispatch_replies_*.cpp units, which instantiate the
// rows spread over a few units (see dispatch_rows.hpp). Threads: those of the receive loop (the client's
// strand, under the client's mutex), a body's conversion with the mutex released.
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "client/connection/dispatch_rows.hpp"
#include "client/connection/error_response.hpp"
#include "client/connection/registries.hpp"
#include "client/model/convert.hpp"
#include "client/model/decode_budget.hpp"
#include "client/model/records.hpp"
#include "client/model/records_replies.hpp"
#include "client/model/records_state.hpp"
#include "client/model/records_stats.hpp"
#include "client/model/records_users.hpp"
#include "client/model/verify_body.hpp"
#include "common_generated.h"
#include "logs_generated.h"
#include "notices_generated.h"
#include "receiver_generated.h"
#include "recording_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"
#include "state_generated.h"

namespace tavorin::client {
namespace dispatch_detail {

// A text field is taken by length, so that a zero byte inside it is kept.
inline Error ConvertText(const flatbuffers::String& in, std::string& out) {
  out.assign(in.data(), in.size());
  return Error();
}

// A scalar field is taken as it is.
template <class T>
Error ConvertValue(const T& in, T& out) {
  out = in;
  return Error();
}

// A byte vector is copied whole; a present empty vector gives no bytes.
inline Error ConvertBytes(const flatbuffers::Vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  out.assign(in.begin(), in.end());
  return Error();
}

// Responses that carry only their Error: a success frame completes the request whatever its body holds.
template <class X>
inline constexpr bool kPlainResponse = false;
#define TAVORIN_PLAIN_RESPONSE(R) \
  template <>                     \
  inline constexpr bool kPlainResponse<R> = true;
#include "client/model/response_structs.def"

// The decoders of the responses with a payload, one per row of replies.def. Decode is a template so
// that a unit compiles only the decoders of the rows it instantiates.
template <class X>
struct ReplyDecoder {
  static constexpr bool kDefined = false;
};

// A list of records read through their table map (ReadRecord reads one); an element that lacks one of
// its map's required fields is reported.
template <class Native>
const char* ReadRecords(const flatbuffers::Vector<flatbuffers::Offset<typename TableMap<Native>::Table>>& in,
                        std::vector<Native>& out) {
  return ReadTableList<TableMap<Native>>(in, out);
}

// The code-4 failure of a body that does not pass verification, or nothing when it passes: `invalid` for
// an unsound body, the limit's text for one whose verification would pass its limit (`root` names the table).
template <class Table>
std::optional<Error> Unverified(const std::uint8_t* body, std::uint64_t length, const char* root,
                                std::string_view invalid) {
  switch (CheckBody<Table>(body, static_cast<std::size_t>(length))) {
    case Verification::kPassed:
      return std::nullopt;
    case Verification::kTooMuchWork:
      return Error(kErrorInvalidBody, VerificationLimitText(root, length));
    case Verification::kFailed:
      break;
  }
  return Error(kErrorInvalidBody, std::string(invalid));
}

// Verify, check the field, convert. A converter that fails leaves the response without payload. An
// absent field fails with `missing`, or, where the row requires nothing (`missing` null), gives the
// empty payload. A record converter that finds a required field absent fails with `missing` too, or,
// where the row requires nothing, as an invalid body.
template <class X, class Table, class Get, class In, class Payload, class Result>
X DecodeField(const std::uint8_t* body, std::uint64_t length, const char* root, const char* invalid,
              const char* missing, Get get, Result (*convert)(const In&, Payload&)) {
  if (auto failure = Unverified<Table>(body, length, root, invalid)) return X(std::move(*failure));
  const auto field = get(*flatbuffers::GetRoot<Table>(body));
  Payload payload{};
  Result result{};
  if constexpr (std::is_pointer_v<decltype(field)>) {
    if (field == nullptr) {
      if (missing != nullptr) return X(Error(kErrorMissingField, missing));
      return X(std::move(payload));
    }
    result = convert(*field, payload);
  } else {
    result = convert(field, payload);  // a scalar field is never missing: absent reads as its default
  }
  if constexpr (std::is_same_v<Result, const char*>) {
    if (result != nullptr) {
      return X(missing != nullptr ? Error(kErrorMissingField, missing) : Error(kErrorInvalidBody, invalid));
    }
  } else if (result.code != 0) {
    return X(result);
  }
  return X(std::move(payload));
}

// The same for a root whose only field is a list of tables, in one pass (see BodyListVerifier). A body
// that fails verification anywhere still fails with `invalid`, whatever the elements before the fault
// held; then an absent list, then an element the converter rejects.
template <class X, class Table, class Element, class Payload>
X DecodeListField(const std::uint8_t* body, std::uint64_t length, const char* root, const char* invalid,
                  const char* missing, flatbuffers::voffset_t field,
                  const BodyListVerifier::List<Element>* (Table::*get)() const,
                  Error (*convert)(const BodyListVerifier::List<Element>&, Payload&, BodyListVerifier&)) {
  BodyListVerifier verifier;
  const BodyListVerifier::List<Element>* list = nullptr;
  const auto refused = [&] {
    return X(
        Error(kErrorInvalidBody, verifier.TooMuchWork() ? VerificationLimitText(root, length) : std::string(invalid)));
  };
  if (!verifier.VerifyRoot(body, static_cast<std::size_t>(length), field, get, list)) return refused();
  Payload payload{};
  if (list == nullptr) return missing != nullptr ? X(Error(kErrorMissingField, missing)) : X(std::move(payload));
  const Error result = convert(*list, payload, verifier);
  if (!verifier.Verified()) return refused();
  if (result.code != 0) return X(result);
  return X(std::move(payload));
}

// A reply whose payload is several fields of its root table: the table is read as a whole through the
// response's own map, which requires nothing beyond that map's required fields.
template <class X, class Table>
X DecodeTable(const std::uint8_t* body, std::uint64_t length, const char* root, const char* invalid) {
  if (auto failure = Unverified<Table>(body, length, root, invalid)) return X(std::move(*failure));
  X response = BlankRecord<TableMap<X>>();
  if (ReadRecord(*flatbuffers::GetRoot<Table>(body), response) != nullptr) return X(Error(kErrorInvalidBody, invalid));
  return response;
}

// The last of the texts: a row's own code-4 text where it gives one.
template <class... T>
constexpr const char* LastText(T... texts) {
  const char* all[] = {texts...};
  return all[sizeof...(T) - 1];
}

// The decoder of one reply: its root table and the expression that turns `body` into the response.
#define TAVORIN_REPLY_DECODER(Response, Table, ...)                          \
  template <>                                                                \
  struct ReplyDecoder<Response> {                                            \
    static constexpr bool kDefined = true;                                   \
    using Root = schema::Table;                                              \
    static constexpr const char* kRoot = #Table;                             \
    template <int = 0>                                                       \
    static Response Decode(const std::uint8_t* body, std::uint64_t length) { \
      return __VA_ARGS__;                                                    \
    }                                                                        \
  };
// The code-4 text is "<Table> verification failed" unless the row gives its own.
#define TAVORIN_REPLY(Response, Table, Field, Converter, Missing, ...)                                               \
  TAVORIN_REPLY_DECODER(Response, Table,                                                                             \
                        DecodeField<Response, Root>(                                                                 \
                            body, length, kRoot, LastText(#Table " verification failed" __VA_OPT__(, ) __VA_ARGS__), \
                            Missing, [](const Root& t) { return t.Field(); }, &Converter))
#define TAVORIN_REPLY_TABLE(Response, Table) \
  TAVORIN_REPLY_DECODER(Response, Table,     \
                        DecodeTable<Response, Root>(body, length, kRoot, #Table " verification failed"))
#define TAVORIN_REPLY_LIST(Response, Table, Field, FieldId, Converter, Missing)                                      \
  TAVORIN_REPLY_DECODER(Response, Table,                                                                             \
                        DecodeListField<Response, Root>(body, length, kRoot, #Table " verification failed", Missing, \
                                                        Root::FieldId, &Root::Field, &Converter))
#include "client/connection/replies.def"
#undef TAVORIN_REPLY_DECODER

// A list converter with the type of the list it fills.
template <class Native, Error (*Convert)(const TableList<typename TableMap<Native>::Table>&, std::vector<Native>&)>
struct Converter {
  using Out = std::vector<Native>;
  template <class List>
  Error operator()(const List& list, Out& out) const {
    return Convert(list, out);
  }
};

// The two server-state replies. The whole table is read in one pass through its map; only a reply
// that fails is walked again, in the order the client reports failures, to name the first one: the
// parameters, then each record list (absent, or rejected by its converter), then the server log
// messages, then the recordings inside the node entries.
template <class Table>
Error FirstStateFailure(const Table& table, const std::string& name) {
  if (const char* missing = MissingSnapshotField(table);
      missing != nullptr && std::strcmp(missing, "Parameters") == 0) {
    return Error(kErrorMissingField, name + " missing Parameters");
  }
  const auto check = [&](const auto* list, const char* what, auto convert) {
    if (list == nullptr) return Error(kErrorMissingField, name + " missing " + what);
    typename decltype(convert)::Out out;
    return convert(*list, out);
  };
  const auto failures = {
      check(table.onvif_users(), "ONVIF users", Converter<OnvifUser, ConvertONVIFUsers>()),
      check(table.groups(), "Groups", Converter<Group, ConvertGroups>()),
      check(table.users(), "Users", Converter<User, ConvertUsers>()),
      check(table.files(), "Files", Converter<File, ConvertFiles>()),
      check(table.receivers(), "Receivers", Converter<Receiver, ConvertReceivers>()),
      check(table.recordings(), "Recordings", Converter<Recording, ConvertRecordings>()),
  };
  for (const auto& failure : failures) {
    if (failure.code != 0) return failure;
  }
  if (table.server_log_messages() == nullptr) return Error(kErrorMissingField, name + " missing server log messages");
  if constexpr (std::is_same_v<Table, schema::SubscribeResponse>) {
    if (const auto* nodes = table.items_58()) {
      for (const auto* node : *nodes) {
        std::vector<Recording> recordings;
        if (node->recordings() == nullptr) continue;
        if (Error e = ConvertRecordings(*node->recordings(), recordings); e.code != 0) return e;
      }
    }
  }
  return Error(kErrorInvalidBody, name + " verification failed");
}

// The readers of the two state tables through their maps, by far the largest of the replies: compiled
// once, in dispatch_state.cpp, which parses only the state's maps.
const char* ReadStateReply(const schema::GetStateResponse& table, GETSTATERESPONSE& out);
const char* ReadStateReply(const schema::SubscribeResponse& table, SUBSCRIBERESPONSE& out);

template <class X, class Table>
X DecodeState(const std::uint8_t* body, std::uint64_t length, const char* name) {
  if (auto failure = Unverified<Table>(body, length, name, std::string(name) + " verification failed")) {
    return X(std::move(*failure));
  }
  const auto& table = *flatbuffers::GetRoot<Table>(body);
  X response;
  if constexpr (std::is_same_v<X, SUBSCRIBERESPONSE>) {
    // An absent settings table means the standard ports; a present one supplies every member itself.
    response.mqtt.port = 1883;
    response.ldap.port = 389;
  }
  if (MissingSnapshotField(table) != nullptr || ReadStateReply(table, response) != nullptr) {
    return X(FirstStateFailure(table, name));
  }
  return response;
}

template <>
struct ReplyDecoder<GETSTATERESPONSE> {
  static constexpr bool kDefined = true;
  using Root = schema::GetStateResponse;
  static constexpr const char* kRoot = "GetStateResponse";
  template <int = 0>
  static GETSTATERESPONSE Decode(const std::uint8_t* body, std::uint64_t length) {
    return DecodeState<GETSTATERESPONSE, Root>(body, length, "GetStateResponse");
  }
};

template <>
struct ReplyDecoder<SUBSCRIBERESPONSE> {
  static constexpr bool kDefined = true;
  using Root = schema::SubscribeResponse;
  static constexpr const char* kRoot = "SubscribeResponse";
  template <int = 0>
  static SUBSCRIBERESPONSE Decode(const std::uint8_t* body, std::uint64_t length) {
    return DecodeState<SUBSCRIBERESPONSE, Root>(body, length, "SubscribeResponse");
  }
};

// Three replies depart from the common decoding. The device identifier's and the child folders' body
// that fails verification is read as an error body, as an error frame's is. The new recording job's
// empty body is a success with token 0.
template <class X>
inline constexpr bool kBadBodyIsErrorBody = false;
template <>
inline constexpr bool kBadBodyIsErrorBody<GETDEVICEIDENTIFIERRESPONSE> = true;
template <>
inline constexpr bool kBadBodyIsErrorBody<GETCHILDFOLDERSRESPONSE> = true;
template <class X>
inline constexpr bool kEmptyBodySucceeds = false;
template <>
inline constexpr bool kEmptyBodySucceeds<ADDRECORDINGJOBRESPONSE> = true;

// A reply decoded within its body's budget (decode_budget.hpp): one that would hold more fails its request
// with code 4, and the connection goes on.
template <class X>
X DecodeWithinBudget(const std::uint8_t* body, std::uint64_t length) {
  try {
    const DecodeBudget budget(length);
    return ReplyDecoder<X>::Decode(body, length);
  } catch (const DecodeBudget::Exceeded& exceeded) {
    return X(Error(kErrorInvalidBody, DecodeBudget::FailureText(ReplyDecoder<X>::kRoot, exceeded)));
  }
}

// Every operation that a caller can send completes from its reply: a missing decoder would drop the
// success frame and leave the request to its reply timer, which tears the connection down.
#define TAVORIN_REQUEST(Op, Params, Args)                                                  \
  static_assert(kPlainResponse<OperationResponse<Row(OperationRow::Op).type>> ||           \
                    ReplyDecoder<OperationResponse<Row(OperationRow::Op).type>>::kDefined, \
                #Op " can be sent but its reply has no decoder in replies.def");
#include "client/requests/requests.def"

// Replies complete their requests here, inside the receive loop and under its lock, in the order in
// which they arrived: a reply that was read before the connection closed has completed its request
// before the close is even seen, so the tear-down that follows a close cannot cancel it. Only the
// conversion of a body runs with the lock released (`unlocked`). The caller has found a request that
// awaits the reply.
template <class X, class Unlocked, class Decoded>
void HandleReply(ResponseRegistry<X>& registry, bool error, std::uint16_t sequence, const std::uint8_t* body,
                 std::uint64_t length, Unlocked unlocked, Decoded decoded) {
  if (error) {
    HandleErrorResponse(registry, sequence, body, length);
  } else if constexpr (kPlainResponse<X>) {
    registry.Fulfil(sequence, X());
  } else if constexpr (ReplyDecoder<X>::kDefined) {
    if constexpr (kEmptyBodySucceeds<X>) {
      if (body == nullptr || length == 0) {
        registry.Fulfil(sequence, X(std::uint64_t{0}));
        return;
      }
    }
    if constexpr (kBadBodyIsErrorBody<X>) {
      using Root = typename ReplyDecoder<X>::Root;
      if (!VerifyBody<Root>(body, static_cast<std::size_t>(length))) {
        HandleErrorResponse(registry, sequence, body, length);
        return;
      }
    }
    std::optional<X> response = unlocked([body, length] { return DecodeWithinBudget<X>(body, length); });
    // A request that left while the body was decoded (its deadline passed) no longer awaits it either.
    if (!response || !registry.IsPending(sequence)) return;
    if (response->error.code == 0) decoded(*response);
    registry.Fulfil(sequence, std::move(*response));
  }
}

}  // namespace dispatch_detail

// The body stays valid while the lock is released: the read buffer belongs to the strand on which the
// receive loop runs, and a tear-down empties it on that strand only after the loop has returned.
template <class Convert>
auto Client::Unlocked(ReceiveLock* lock, Convert&& convert) -> std::optional<decltype(convert())> {
  if (lock == nullptr) return convert();
  const std::uint64_t teardowns = teardowns_;
  std::optional<decltype(convert())> converted;
  {
    lock->unlock();
    struct Relock {
      ReceiveLock& lock;
      ~Relock() { lock.lock(); }
    } relock{*lock};
    converted.emplace(convert());
  }
  if (teardowns != teardowns_) converted.reset();
  return converted;
}

// The reply of the request kind whose message type is Key, or nothing for a Key above 16 bits (the
// stand-in of a row that another unit instantiates). A reply that no request awaits would be discarded
// by its registry: it is dropped before its body is copied, verified or decoded.
template <std::uint32_t Key>
void Client::DispatchReply(bool error, std::uint16_t sequence, const std::uint8_t* body, std::uint64_t length,
                           ReceiveLock* lock) {
  if constexpr (Key <= 0xFFFF) {
    auto& registry = Operation<static_cast<MessageType>(Key)>::Registry(registries_);
    if (!registry.IsPending(sequence)) return;
    dispatch_detail::HandleReply(
        registry, error, sequence, AlignedBody(body, length, 0), length,
        // Named, not [this]: a reply kind without a body never calls this, and clang then reports the
        // capture of `this` as unused.
        [client = this, lock](auto&& convert) { return client->Unlocked(lock, convert); },
        [this](const auto& response) {
          // The full state is announced before the requester sees it.
          if constexpr (std::is_same_v<std::decay_t<decltype(response)>, SUBSCRIBERESPONSE>) Subscribed(response);
        });
  }
}

}  // namespace tavorin::client

#define TAVORIN_INSTANTIATE_REPLY_ROW(Type, Unit)                                                               \
  template void                                                                                                 \
  tavorin::client::Client::DispatchReply<tavorin::client::RowInUnit(Type, Unit, tavorin::client::kReplyUnits)>( \
      bool, std::uint16_t, const std::uint8_t*, std::uint64_t, tavorin::client::Client::ReceiveLock*);
