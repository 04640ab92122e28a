#pragma once
// Sample arguments for table-driven tests that call every request operation: a value of each parameter
// type that a builder must store (non-empty texts and lists, non-default numbers and flags), and a call
// of a function with one sample per parameter of a signature. Header-only; no state.
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace testing_samples {

template <class T>
T Sample();

template <class T>
struct SampleOf {
  static T Make() {
    if constexpr (std::is_same_v<T, bool>) {
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<T>(1);
    } else if constexpr (std::is_arithmetic_v<T>) {
      return static_cast<T>(7);
    } else {
      return T{};
    }
  }
};
template <>
struct SampleOf<std::string> {
  static std::string Make() { return "sample"; }
};
template <class E, class A>
struct SampleOf<std::vector<E, A>> {
  static std::vector<E, A> Make() { return {Sample<E>(), Sample<E>()}; }
};
template <class E>
struct SampleOf<std::optional<E>> {
  static std::optional<E> Make() { return Sample<E>(); }
};

template <class T>
T Sample() {
  return SampleOf<T>::Make();
}

template <class Signature>
struct Parameters;
template <class R, class... P>
struct Parameters<R(P...)> {
  static std::tuple<std::decay_t<P>...> Samples() { return {Sample<std::decay_t<P>>()...}; }
};

// Calls f with one sample value per parameter of Signature (a function type such as
// void(const std::string& name, int count)) and returns what f returns.
template <class Signature, class F>
decltype(auto) CallWithSamples(F&& f) {
  const auto values = Parameters<Signature>::Samples();
  return std::apply(std::forward<F>(f), values);
}

}  // namespace testing_samples
