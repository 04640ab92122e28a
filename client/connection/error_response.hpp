#pragma once
// Replies whose header carries the error flag: the body is an ErrorResponse table instead of the
// request's own reply table. The handler turns it into the response struct's Error and completes the
// request of that sequence in the registry of the request kind, like any decoded reply.
#include <cstdint>
#include <string>

#include "client/connection/registry.hpp"

namespace tavorin::client {

// The Error an error body stands for. A body that fails verification gives code 4 and failureText. A
// sound body gives the server's code and text; a code of 0 (or none) is no success: it gives
// kErrorServerWithoutCode and the server's text.
Error ErrorFromErrorBody(const std::uint8_t* body, std::uint64_t length, const std::string& failureText);

// Completes the request of `sequence` with the error of an error body (failure text:
// VerificationFailureText<X>()).
template <class X>
void HandleErrorResponse(ResponseRegistry<X>& registry, std::uint16_t sequence, const std::uint8_t* body,
                         std::uint64_t length) {
  registry.Fulfil(sequence, X(ErrorFromErrorBody(body, length, VerificationFailureText<X>())));
}

}  // namespace tavorin::client
