/*
 * Turns the exception being handled into a Boost error code. ThrownError rethrows it and tries
 * handlers from most to least specific: system errors keep their own codes, and the rest map to a
 * Thrown value whose text comes from the one category object that ThrownCategory returns.
 */
#include "utility/thrown.hpp"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <boost/system/system_error.hpp>

#include "utility/digest.hpp"
#include "utility/random.hpp"

namespace utility {
namespace {

class ThrownCategoryImpl final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "thrown"; }
  // Any int is cast to Thrown; a value outside the enumerators falls out of the switch, as
  // kUnknown does, to "unknown exception".
  std::string message(int value) const override {
    switch (static_cast<Thrown>(value)) {
      case Thrown::kBadAlloc:
        return "std::bad_alloc";
      case Thrown::kLengthError:
        return "std::length_error";
      case Thrown::kException:
        return "unexpected exception";
      case Thrown::kNoRandom:
        return "No random bytes";
      case Thrown::kNoMd5:
        return "MD5 is not available from OpenSSL's providers";
      case Thrown::kNoSha256:
        return "SHA-256 is not available from OpenSSL's providers";
      case Thrown::kUnknown:
        break;
    }
    return "unknown exception";
  }
};

}  // namespace

const boost::system::error_category& ThrownCategory() noexcept {
  // A function-local static is built once, on the first call, so every code made here refers to
  // the same category object.
  static const ThrownCategoryImpl category;
  return category;
}

boost::system::error_code MakeErrorCode(Thrown value) noexcept {
  return boost::system::error_code(static_cast<int>(value), ThrownCategory());
}

boost::system::error_code ThrownError() noexcept {
  try {
    // Rethrows the current exception so that the handlers below can sort it by type.
    throw;
  } catch (const boost::system::system_error& e) {
    return e.code();
  } catch (const std::system_error& e) {
    return boost::system::error_code(e.code());
  } catch (const std::bad_alloc&) {
    return MakeErrorCode(Thrown::kBadAlloc);
  } catch (const std::length_error&) {
    return MakeErrorCode(Thrown::kLengthError);
  } catch (const RandomUnavailable&) {
    return MakeErrorCode(Thrown::kNoRandom);
  } catch (const DigestUnavailable& e) {
    return MakeErrorCode(e.Code());
  } catch (const std::exception&) {
    return MakeErrorCode(Thrown::kException);
  } catch (...) {
    return MakeErrorCode(Thrown::kUnknown);
  }
}

}  // namespace utility
