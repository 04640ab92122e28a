#pragma once
// The response structs, one per request kind, generated from the operation table. Each holds its Error
// first and its payload after it; it is built either from an Error alone (failure: every payload member
// at its default) or from the payload (success: Error() with code 0).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/model/elements.hpp"
#include "client/model/error.hpp"
#include "client/model/server_state.hpp"

namespace tavorin::client {

#define TAVORIN_RESPONSE_HEAD(R)                   \
  static constexpr std::string_view kName = #R;    \
  explicit R(const Error& error) : error(error) {} \
  Error error;

#define TAVORIN_RESPONSE_NONE(R) \
  struct R {                     \
    TAVORIN_RESPONSE_HEAD(R)     \
    R() = default;               \
  };

#define TAVORIN_RESPONSE_ONE(R, T, M)    \
  struct R {                             \
    TAVORIN_RESPONSE_HEAD(R)             \
    explicit R(T m) : M(std::move(m)) {} \
    T M{};                               \
  };

#define TAVORIN_RESPONSE_TWO(R, T1, M1, T2, M2)               \
  struct R {                                                  \
    TAVORIN_RESPONSE_HEAD(R)                                  \
    R(T1 m1, T2 m2) : M1(std::move(m1)), M2(std::move(m2)) {} \
    T1 M1{};                                                  \
    T2 M2{};                                                  \
  };

#define TAVORIN_RESPONSE_STATE(R)
#define TAVORIN_RESPONSE_SHARED(R)

#define TAVORIN_OPERATION(Operation, Response, Request, Type, Timeout, HasBody, Kind, ...) \
  TAVORIN_RESPONSE_##Kind(Response __VA_OPT__(, ) __VA_ARGS__)
#include "client/requests/operations.def"

#undef TAVORIN_RESPONSE_HEAD
#undef TAVORIN_RESPONSE_NONE
#undef TAVORIN_RESPONSE_ONE
#undef TAVORIN_RESPONSE_TWO
#undef TAVORIN_RESPONSE_STATE
#undef TAVORIN_RESPONSE_SHARED

// The text with which an error frame that fails verification completes a request of kind R.
template <class R>
std::string VerificationFailureText() {
  std::string text = "struct tavorin::client::";
  text += R::kName;
  text += " Verification failed";
  return text;
}

}  // namespace tavorin::client
