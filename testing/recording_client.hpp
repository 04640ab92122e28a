#pragma once
// A client for the tests that writes every notification it receives as one line of text: the
// notification's name, then each argument. Generated from notifications.def, so every row is covered.
// Threads: the notifications arrive under the client mutex on an io thread; Lines() and WaitForLines()
// may be called from any thread.
//
// Argument texts: integers in decimal (8-bit ones too), bool as true/false, floating point as the
// stream writes it, a string in double quotes, a list as [a b c], an optional as its value or "none", a
// pair as (first second), a record as {its table map's fields in field-id order}, a pointer followed by
// its count (frame lists, payload) as [elements] or "null", a pointer without count (a JPEG table) as
// "null" or "table".
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/pfr.hpp>

#include "client/notification_maps.hpp"
#include "client/quiet_client.hpp"

namespace testing_support {

// The map that gives a record's text: its TableMap, or for a record that only nested maps read, one of
// those (specialise here).
template <class T>
struct TextMap {
  using Type = tavorin::client::TableMap<T>;
};
template <>
struct TextMap<tavorin::client::IOPort> {
  using Type = tavorin::client::IOPortMap<tavorin::schema::ServerMessage8128ItemInput>;
};

namespace recording_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <class T>
void Write(std::ostream& out, const T& value);

template <class Map, class T>
void WriteFields(std::ostream& out, const T& record) {
  out << '{';
  bool first = true;
  std::apply(
      [&](const auto&... field) {
        (([&] {
           using Access = std::remove_cv_t<decltype(field.access)>;
           using Traits = tavorin::client::table_map_detail::AccessTraits<Access>;
           if constexpr (Traits::kReadable) {
             if (!first) out << ' ';
             first = false;
             Write(out, Traits::Get(field.access, record));
           }
         }()),
         ...);
      },
      Map::kFields);
  out << '}';
}

template <class T>
void Write(std::ostream& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out << (value ? "true" : "false");
  } else if constexpr (std::is_integral_v<T>) {
    out << +value;
  } else if constexpr (std::is_enum_v<T>) {
    out << +static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    out << value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    out << '"' << value << '"';
  } else if constexpr (IsOptional<T>::value) {
    if (value)
      Write(out, *value);
    else
      out << "none";
  } else if constexpr (IsPair<T>::value) {
    out << '(';
    Write(out, value.first);
    out << ' ';
    Write(out, value.second);
    out << ')';
  } else if constexpr (IsVector<T>::value || IsArray<T>::value ||
                       requires(const T& list) { typename T::value_type; list.begin(); list.end(); }) {
    out << '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out << ' ';
      first = false;
      Write(out, static_cast<typename T::value_type>(element));
    }
    out << ']';
  } else if constexpr (requires { TextMap<T>::Type::kFields; }) {
    WriteFields<typename TextMap<T>::Type>(out, value);
  } else if constexpr (std::is_aggregate_v<T>) {
    // A record that no table map reads as a whole: its members in declaration order.
    out << '{';
    bool first = true;
    boost::pfr::for_each_field(value, [&](const auto& member) {
      if (!first) out << ' ';
      first = false;
      Write(out, member);
    });
    out << '}';
  } else {
    static_assert(sizeof(T) == 0, "no text form for this argument type: give it a TableMap or a case here");
  }
}

// The arguments in order; a pointer takes the count that follows it.
inline void WriteArgs(std::ostream&) {}
template <class A, class... Rest>
void WriteArgs(std::ostream& out, const A& arg, const Rest&... rest) {
  out << ' ';
  if constexpr (std::is_pointer_v<A>) {
    if constexpr (sizeof...(Rest) > 0) {
      if constexpr (std::is_same_v<std::tuple_element_t<0, std::tuple<Rest...>>, std::uint64_t>) {
        const auto with_count = [&](const std::uint64_t count, const auto&... after) {
          if (arg == nullptr) {
            out << "null";
          } else {
            out << '[';
            for (std::uint64_t i = 0; i < count; ++i) {
              if (i != 0) out << ' ';
              Write(out, arg[i]);
            }
            out << ']';
          }
          WriteArgs(out, after...);
        };
        with_count(rest...);
        return;
      }
    }
    out << (arg == nullptr ? "null" : "table");
    WriteArgs(out, rest...);
  } else {
    Write(out, arg);
    WriteArgs(out, rest...);
  }
}

template <class>
struct SignatureOf;
template <class C, class... A>
struct SignatureOf<void (C::*)(A...)> {
  using Type = void(A...);
};
template <auto Member>
using Signature = typename SignatureOf<decltype(Member)>::Type;

}  // namespace recording_detail

// The base of the chain: keeps the lines.
class RecordingCore : public tavorin::client::QuietClient {
 public:
  using QuietClient::QuietClient;

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(lines_mutex_);
    return lines_;
  }
  void ClearLines() {
    std::lock_guard<std::mutex> lock(lines_mutex_);
    lines_.clear();
  }
  // Waits until at least `count` lines are there (or the timeout passes) and returns them.
  std::vector<std::string> WaitForLines(std::size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(lines_mutex_);
    lines_changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
    return lines_;
  }

 protected:
  template <class... A>
  void Record(const char* name, const A&... args) {
    std::ostringstream line;
    line << name;
    recording_detail::WriteArgs(line, args...);
    std::lock_guard<std::mutex> lock(lines_mutex_);
    lines_.push_back(line.str());
    lines_changed_.notify_all();
  }

 private:
  mutable std::mutex lines_mutex_;
  std::condition_variable lines_changed_;
  std::vector<std::string> lines_;
};

// One link of the chain per notification: overrides it with its own parameter types and records it.
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Map, Params, Args) \
  template <class Signature, class Base>                                  \
  class Record##Name;                                                     \
  template <class Base, class... A>                                       \
  class Record##Name<void(A...), Base> : public Base {                    \
   public:                                                                \
    using Base::Base;                                                     \
    void Name(A... args) override { this->Record(#Name, args...); }       \
  };
#include "client/notifications.def"

#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Map, Params, Args) \
  Record##Name < recording_detail::Signature<&tavorin::client::Client::Name>,
using RecordingClientBase =
#include "client/notifications.def"
    RecordingCore
#define TAVORIN_NOTIFICATION(Name, Type, Value, Table, Map, Params, Args) >
#include "client/notifications.def"
    ;

class RecordingClient : public RecordingClientBase {
 public:
  using RecordingClientBase::RecordingClientBase;
};

}  // namespace testing_support
