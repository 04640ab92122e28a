#include "client/connection/error_response.hpp"

#include "client/model/verify_body.hpp"
#include "common_generated.h"
#include "utility/flatbuffers_access.hpp"

namespace tavorin::client {

Error ErrorFromErrorBody(const std::uint8_t* body, std::uint64_t length, const std::string& failureText) {
  if (!VerifyBody<schema::ErrorResponse>(body, static_cast<std::size_t>(length))) {
    return Error(kErrorInvalidBody, failureText);
  }
  const auto* table = flatbuffers::GetRoot<schema::ErrorResponse>(body);
  // By length, so that a zero byte inside the text is kept.
  std::string text = utility::Text(table->text());
  if (table->code() == 0) {
    // The frame says "error"; a code of 0 would read as success to every consumer.
    return Error(kErrorServerWithoutCode, text.empty() ? std::string(kTextServerWithoutCode) : text);
  }
  return Error(table->code(), text);
}

}  // namespace tavorin::client
