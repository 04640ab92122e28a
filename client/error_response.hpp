#pragma once
// Replies whose header carries the error flag: the body is an ErrorResponse table instead of the
// request's own reply table. The handler turns it into the response struct's Error and posts it to the
// registry of the request kind, like any decoded reply.
#include <cstdint>

#include "client/registry.hpp"

namespace tavorin::client {

// A body that fails verification completes the request with code 4 and
// VerificationFailureText<X>(). A sound body gives the server's code and text; a code of 0 (or none) is
// no success: it completes the request with kErrorServerWithoutCode and the server's text.
template <class X>
void HandleErrorResponse(ResponseRegistry<X>& registry, std::uint16_t sequence, const std::uint8_t* body,
                         std::uint64_t length);

// The Error an error body stands for (exposed for the tests of the rule above).
Error ErrorFromErrorBody(const std::uint8_t* body, std::uint64_t length, const std::string& failureText);

#define TAVORIN_EXTERN_ERROR_HANDLER(R)                                                                \
  extern template void HandleErrorResponse<R>(ResponseRegistry<R>&, std::uint16_t, const std::uint8_t*, \
                                              std::uint64_t);
#define TAVORIN_PLAIN_RESPONSE(R) TAVORIN_EXTERN_ERROR_HANDLER(R)
#define TAVORIN_PAYLOAD_RESPONSE(R) TAVORIN_EXTERN_ERROR_HANDLER(R)
#include "client/response_structs.def"
#undef TAVORIN_EXTERN_ERROR_HANDLER

}  // namespace tavorin::client
