/*
 * Checks how ThrownError maps the exception currently in flight to an error code: the standard
 * allocation and length errors, the random and digest failures and other exceptions get codes of
 * the Thrown enumeration with fixed messages, while std::system_error and
 * boost::system::system_error keep their own codes. Each case throws, and the mapping is called
 * inside catch(...).
 */
#include "utility/thrown.hpp"

#include "utility/digest.hpp"
#include "utility/random.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace {

// What each kind of exception becomes: a system error keeps its own code, anything else is named.
TEST(ThrownError, EachExceptionGivesItsCodeOrItsName) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    boost::system::error_code expected;
    std::string message;
  };
  // Each row names the case, a function that throws, the code expected and the message expected;
  // an empty message is not checked.
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, utility::MakeErrorCode(utility::Thrown::kBadAlloc),
       "std::bad_alloc"},
      {"length_error", [] { throw std::length_error("vector"); }, utility::MakeErrorCode(utility::Thrown::kLengthError),
       "std::length_error"},
      {"runtime_error", [] { throw std::runtime_error("x"); }, utility::MakeErrorCode(utility::Thrown::kException),
       "unexpected exception"},
      {"RandomUnavailable", [] { throw utility::RandomUnavailable("No random bytes: x"); },
       utility::MakeErrorCode(utility::Thrown::kNoRandom), "No random bytes"},
      {"DigestUnavailable", [] { throw utility::DigestUnavailable(utility::Thrown::kNoMd5); },
       utility::MakeErrorCode(utility::Thrown::kNoMd5), "MD5 is not available from OpenSSL's providers"},
      {"int", [] { throw 7; }, utility::MakeErrorCode(utility::Thrown::kUnknown), "unknown exception"},
      {"std::system_error", [] { throw std::system_error(EPIPE, std::generic_category()); },
       boost::system::error_code(std::error_code(EPIPE, std::generic_category())), ""},
      {"boost::system::system_error", [] { throw boost::system::system_error(boost::asio::error::eof); },
       boost::asio::error::eof, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.thrower();
      ADD_FAILURE() << "nothing thrown";
    } catch (...) {
      // ThrownError reads the exception being handled, so it has to be called inside the catch
      // block.
      const auto code = utility::ThrownError();
      EXPECT_EQ(code, c.expected);
      // System errors bring their category's own message text, so only the Thrown codes have their
      // messages compared.
      if (!c.message.empty()) {
        EXPECT_EQ(code.message(), c.message);
      }
    }
  }
}

}  // namespace
