// RAND_set_rand_method is the one way to put a generator of one's own in front of every caller of
// OpenSSL's; it is deprecated for providers, which would need a library context that TLS does not use.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "testing/failing_random.hpp"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <atomic>

namespace testing_support {
namespace {

enum class Mode { kPass, kFailWithError, kFailSilently };
std::atomic<Mode> mode{Mode::kPass};

int Bytes(unsigned char* buffer, int length) {
  switch (mode.load()) {
    case Mode::kPass:
      return RAND_OpenSSL()->bytes(buffer, length);
    case Mode::kFailWithError:
      // As OpenSSL raises it when the generator's context cannot be allocated.
      ERR_new();
      ERR_set_debug(OPENSSL_FILE, OPENSSL_LINE, "EVP_RAND_CTX_new");
      ERR_set_error(ERR_LIB_EVP, ERR_R_MALLOC_FAILURE, nullptr);
      return 0;
    case Mode::kFailSilently:
      return 0;
  }
  return 0;
}

int Seed(const void* buffer, int length) { return RAND_OpenSSL()->seed(buffer, length); }
int Add(const void* buffer, int length, double entropy) { return RAND_OpenSSL()->add(buffer, length, entropy); }
int Status() { return mode.load() == Mode::kPass ? RAND_OpenSSL()->status() : 0; }

const RAND_METHOD kMethod = {Seed, Bytes, nullptr, Add, Bytes, Status};
const RAND_METHOD* replaced = nullptr;

}  // namespace

FailingRandom::FailingRandom() {
  mode = Mode::kPass;
  replaced = RAND_get_rand_method();
  RAND_set_rand_method(&kMethod);
}

FailingRandom::~FailingRandom() {
  RAND_set_rand_method(replaced);
  mode = Mode::kPass;
}

void FailingRandom::Fail(bool queue_error) { mode = queue_error ? Mode::kFailWithError : Mode::kFailSilently; }

}  // namespace testing_support
