#pragma once
// A server client for the tests that writes every notification it receives as one line of text,
// "Name(1, \"text\", [2, 3], {4, true}, -)". Every notification of notifications.def is overridden with
// the parameter types of Client's own declaration, so a new row needs nothing here. Threads: the lines
// are written on the dispatching thread under the client's mutex; Lines(), ClearLines() and
// WaitForLines() may be called from any thread.
//
// Argument texts: integers in decimal (8-bit ones too), enums as their value, bool as true/false,
// floating point as the stream writes it, texts in double quotes, an optional as its value or "-", a
// pair as (a, b), a list as [a, b], a record as {its members in declaration order}, a pointer followed
// by its count (frame lists, payload) as [elements] or "null", any other pointer as "null" or "ptr".
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/pfr.hpp>

#include "client/connection/quiet_client.hpp"

namespace testing_support {

namespace recording_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Writes `items` through `write`, separated by ", ".
template <class Items, class WriteOne>
void WriteSeparated(std::ostream& out, const Items& items, WriteOne write) {
  bool first = true;
  for (const auto& item : items) {
    if (!first) out << ", ";
    first = false;
    write(item);
  }
}

// The members of a record that is no aggregate (so not open to boost::pfr), in declaration order.
template <class T>
struct LineMembers;
template <>
struct LineMembers<VersionTriple> {
  static auto Of(const VersionTriple& v) { return std::make_tuple(v.ToString()); }
};
template <>
struct LineMembers<tavorin::client::Location> {
  static auto Of(const tavorin::client::Location& l) { return std::tie(l.value, l.latlong); }
};
template <>
struct LineMembers<tavorin::client::Recording> {
  static auto Of(const tavorin::client::Recording& r) {
    return std::tie(r.token, r.text1, r.name, r.location, r.description, r.text5, r.text6, r.retentiontime,
                    r.adaptivestreaming, r.relativelocation, r.orientation, r.latitude, r.longitude, r.jobs, r.tracks,
                    r.activejob, r.recordingtype, r.optional1, r.optional2, r.entries, r.value11, r.flag17, r.vector1,
                    r.vector2);
  }
};

template <class T>
void Write(std::ostream& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out << (value ? "true" : "false");
  } else if constexpr (std::is_enum_v<T>) {
    Write(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T>) {
    out << +value;
  } else if constexpr (std::is_floating_point_v<T>) {
    out << value;
  } else if constexpr (std::is_pointer_v<T>) {
    out << (value == nullptr ? "null" : "ptr");
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out << '"' << std::string_view(value) << '"';
  } else if constexpr (IsOptional<T>::value) {
    if (value)
      Write(out, *value);
    else
      out << '-';
  } else if constexpr (IsPair<T>::value) {
    out << '(';
    Write(out, value.first);
    out << ", ";
    Write(out, value.second);
    out << ')';
  } else if constexpr (requires {
                         std::begin(value);
                         std::end(value);
                       }) {
    out << '[';
    WriteSeparated(out, value, [&](const auto& element) { Write(out, std::decay_t<decltype(element)>(element)); });
    out << ']';
  } else if constexpr (requires { LineMembers<T>::Of(value); }) {
    out << '{';
    std::apply(
        [&](const auto&... members) {
          bool first = true;
          ((out << (first ? "" : ", "), first = false, Write(out, members)), ...);
        },
        LineMembers<T>::Of(value));
    out << '}';
  } else {
    out << '{';
    bool first = true;
    boost::pfr::for_each_field(value, [&](const auto& member) {
      if (!first) out << ", ";
      first = false;
      Write(out, member);
    });
    out << '}';
  }
}

// The arguments after the first, each behind ", "; a pointer followed by a 64-bit count is one list.
inline void WriteRest(std::ostream&) {}
template <class A, class... Rest>
void WriteRest(std::ostream& out, const A& arg, const Rest&... rest);

template <class A, class... Rest>
void WriteArgs(std::ostream& out, const A& arg, const Rest&... rest) {
  if constexpr (std::is_pointer_v<A> && sizeof...(Rest) > 0) {
    if constexpr (std::is_same_v<std::tuple_element_t<0, std::tuple<Rest...>>, std::uint64_t>) {
      const auto with_count = [&](const std::uint64_t count, const auto&... after) {
        if (arg == nullptr) {
          out << "null";
        } else {
          out << '[';
          for (std::uint64_t i = 0; i < count; ++i) {
            if (i != 0) out << ", ";
            Write(out, arg[i]);
          }
          out << ']';
        }
        WriteRest(out, after...);
      };
      with_count(rest...);
      return;
    }
  }
  Write(out, arg);
  WriteRest(out, rest...);
}

template <class A, class... Rest>
void WriteRest(std::ostream& out, const A& arg, const Rest&... rest) {
  out << ", ";
  WriteArgs(out, arg, rest...);
}

}  // namespace recording_detail

// `name` and `values` as one line in the format above.
template <class... Values>
std::string NotificationLine(std::string_view name, const Values&... values) {
  std::ostringstream out;
  out << name << '(';
  if constexpr (sizeof...(Values) > 0) recording_detail::WriteArgs(out, values...);
  out << ')';
  return out.str();
}

// The base of the chain: keeps the lines.
class LineRecorder : public tavorin::client::QuietClient {
 public:
  using QuietClient::QuietClient;

  std::vector<std::string> Lines() const {
    const std::lock_guard lock(lines_mutex_);
    return lines_;
  }
  void ClearLines() {
    const std::lock_guard lock(lines_mutex_);
    lines_.clear();
  }
  // Waits until at least `count` lines are there (or the timeout passes) and returns them.
  std::vector<std::string> WaitForLines(std::size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(lines_mutex_);
    lines_changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
    return lines_;
  }

 protected:
  template <class... Values>
  void Record(std::string_view name, const Values&... values) {
    std::string line = NotificationLine(name, values...);
    const std::lock_guard lock(lines_mutex_);
    lines_.push_back(std::move(line));
    lines_changed_.notify_all();
  }

 private:
  mutable std::mutex lines_mutex_;
  std::condition_variable lines_changed_;
  std::vector<std::string> lines_;
};

// The links of the chain, one per notification: each overrides its notification with the parameters of
// Client's declaration and records it. LinkAt<N>::Type is the chain up to the N-th notification. The
// links are instantiated once, not in every test unit that uses the client (with about 180 of them, that
// made each unit several times dearer to compile), and spread over kRecordingUnits units
// (recording_client.cpp and recording_client_N.cpp): one unit for all of them took well over a minute.
enum RecordingLink : int {
  kRecordingLinkNone,
#define TAVORIN_NOTIFICATION(Name, ...) kRecordingLink##Name,
#include "client/notifications/notifications.def"
  kRecordingLinkEnd
};
template <int N>
struct LinkAt;
template <>
struct LinkAt<kRecordingLinkNone> {
  using Type = LineRecorder;
};

// Unit U instantiates the links whose number modulo kRecordingUnits is U, and for every other link an
// empty stand-in of its own (OtherUnit<U> as the base), so that one list of rows serves every unit.
inline constexpr int kRecordingUnits = 4;
template <int Unit>
struct OtherUnit {};
template <int N, int Unit>
using LinkBaseInUnit = std::conditional_t<N % kRecordingUnits == Unit, typename LinkAt<N - 1>::Type, OtherUnit<Unit>>;

#define TAVORIN_NOTIFICATION(Name, ...)                                                                   \
  template <class Base, class Signature = decltype(&tavorin::client::Client::Name)>                       \
  struct Record##Name;                                                                                    \
  template <class Base, class... Parameters>                                                              \
  struct Record##Name<Base, void (tavorin::client::Client::*)(Parameters...)> : Base {                    \
    Record##Name(boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex);    \
    ~Record##Name() override;                                                                             \
    void Name(Parameters... values) override;                                                             \
  };                                                                                                      \
  template <class Base, class... Parameters>                                                              \
  Record##Name<Base, void (tavorin::client::Client::*)(Parameters...)>::Record##Name(                     \
      boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex)                \
      : Base(io_context, mutex) {}                                                                        \
  template <class Base, class... Parameters>                                                              \
  Record##Name<Base, void (tavorin::client::Client::*)(Parameters...)>::~Record##Name() = default;        \
  template <class Base, class... Parameters>                                                              \
  void Record##Name<Base, void (tavorin::client::Client::*)(Parameters...)>::Name(Parameters... values) { \
    this->Record(#Name, values...);                                                                       \
  }                                                                                                       \
  template <int Unit, class... Parameters>                                                                \
  struct Record##Name<OtherUnit<Unit>, void (tavorin::client::Client::*)(Parameters...)> {};              \
  template <>                                                                                             \
  struct LinkAt<kRecordingLink##Name> {                                                                   \
    using Type = Record##Name<LinkAt<kRecordingLink##Name - 1>::Type>;                                    \
  };                                                                                                      \
  extern template struct Record##Name<LinkAt<kRecordingLink##Name - 1>::Type>;
#include "client/notifications/notifications.def"

using RecordingClientBase = LinkAt<kRecordingLinkEnd - 1>::Type;

// Made and destroyed in recording_client.cpp: constructing and destroying the chain of links took a
// test unit most of a minute. The links' own constructors and destructors are not inherited or implicit
// for the same reason: as members of the links they are compiled with them, once.
class RecordingClient : public RecordingClientBase {
 public:
  RecordingClient(boost::asio::io_context& io_context, const std::shared_ptr<lockscope::Mutex>& mutex);
  ~RecordingClient() override;
};

}  // namespace testing_support

// The explicit instantiation of the link of notification Name in unit U, outside any namespace.
#define TAVORIN_INSTANTIATE_RECORDING_LINK(Name, U) \
  template struct testing_support::Record##Name<    \
      testing_support::LinkBaseInUnit<testing_support::kRecordingLink##Name, U>>;
