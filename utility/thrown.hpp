#pragma once
// What a caught exception was, as an error code: so that a handler that throws (std::bad_alloc included)
// can end the operation it belongs to with the reason, as every other failure of it is reported.
#include <boost/system/error_code.hpp>

namespace utility {

// The codes of exceptions that carry none of their own; their messages name the exception.
enum class Thrown {
  kBadAlloc = 1,     // "std::bad_alloc"
  kLengthError = 2,  // "std::length_error"
  kException = 3,    // any other std::exception
  kUnknown = 4,      // anything else
  kNoRandom = 5,     // "No random bytes": utility::RandomUnavailable, without OpenSSL's reason
  kNoMd5 = 6,        // "MD5 is not available from OpenSSL's providers": utility::DigestUnavailable
  kNoSha256 = 7,     // "SHA-256 is not available from OpenSSL's providers": utility::DigestUnavailable
};

const boost::system::error_category& ThrownCategory() noexcept;
boost::system::error_code MakeErrorCode(Thrown value) noexcept;

// Call only inside a catch block: the code of the exception being handled. A system error (Boost's or
// the standard library's) gives its own code; anything else a code of ThrownCategory(). Never throws,
// and its messages for std::bad_alloc and std::length_error fit a string's own storage, so that a
// report of them needs no memory either.
boost::system::error_code ThrownError() noexcept;

}  // namespace utility
