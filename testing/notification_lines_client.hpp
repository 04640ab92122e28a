#pragma once
// A server client for tests that writes each notification it receives as one line of text: its name and
// its arguments, "Name(1, \"text\", [2, 3], {4, true}, -)". Every notification of notifications.def is
// overridden, with the parameter types taken from Client's own declaration, so a new row needs nothing
// here. Threads: the lines are written on the dispatching thread under the client's mutex and read with
// Lines() from any thread.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/pfr.hpp>

#include "client/quiet_client.hpp"

namespace testing_support::lines {

namespace recording_detail {

template <class T>
void Write(std::ostream& out, const T& value);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

template <class T>
void WriteFields(std::ostream& out, const T& value) {
  out << '{';
  bool first = true;
  boost::pfr::for_each_field(value, [&](const auto& field) {
    if (!first) out << ", ";
    first = false;
    Write(out, field);
  });
  out << '}';
}

// Texts quoted, numbers (also 8-bit ones) as numbers, enums as their value, optionals as the value or
// "-", pairs as (a, b), lists as [a, b], pointers as "null" or "ptr", aggregates as {member, ...}.
template <class T>
void Write(std::ostream& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out << (value ? "true" : "false");
  } else if constexpr (std::is_enum_v<T>) {
    Write(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (sizeof(T) == 1)
      out << static_cast<int>(value);
    else
      out << value;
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
    bool first = true;
    for (const auto& element : value) {
      if (!first) out << ", ";
      first = false;
      Write(out, static_cast<std::decay_t<decltype(element)>>(element));
    }
    out << ']';
  } else {
    WriteFields(out, value);
  }
}

}  // namespace recording_detail

// Writes `name` and `values` as one line in the format above.
template <class... Values>
std::string NotificationLine(std::string_view name, const Values&... values) {
  std::ostringstream out;
  out << name << '(';
  std::size_t i = 0;
  ((out << (i++ == 0 ? "" : ", "), recording_detail::Write(out, values)), ...);
  out << ')';
  return out.str();
}

class LineRecorder : public tavorin::client::QuietClient {
 public:
  using QuietClient::QuietClient;

  std::vector<std::string> Lines() const {
    const std::lock_guard lock(lines_mutex_);
    return lines_;
  }

 protected:
  template <class... Values>
  void Record(std::string_view name, const Values&... values) {
    std::string line = NotificationLine(name, values...);
    const std::lock_guard lock(lines_mutex_);
    lines_.push_back(std::move(line));
  }

 private:
  mutable std::mutex lines_mutex_;
  std::vector<std::string> lines_;
};

// One link per notification: overrides it with the parameters of Client's declaration and records it.
#define TAVORIN_NOTIFICATION(Name, ...)                                                \
  template <class Base, class Signature = decltype(&tavorin::client::Client::Name)>    \
  struct Record##Name;                                                                 \
  template <class Base, class... Parameters>                                           \
  struct Record##Name<Base, void (tavorin::client::Client::*)(Parameters...)> : Base { \
    using Base::Base;                                                                  \
    void Name(Parameters... values) override { this->Record(#Name, values...); }       \
  };
#include "client/notifications.def"

template <class Base, template <class> class... Links>
struct Chain {
  using Type = Base;
};
template <class Base, template <class> class First, template <class> class... Rest>
struct Chain<Base, First, Rest...> {
  using Type = typename Chain<First<Base>, Rest...>::Type;
};

#define TAVORIN_NOTIFICATION(Name, ...) , Record##Name
using RecordingClientBase = Chain<LineRecorder
#include "client/notifications.def"
                                  >::Type;

class RecordingClient : public RecordingClientBase {
 public:
  using RecordingClientBase::RecordingClientBase;
};

}  // namespace testing_support::lines
