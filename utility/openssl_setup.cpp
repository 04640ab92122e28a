#include "utility/openssl_setup.hpp"

#include <openssl/crypto.h>

namespace utility {

bool OpenSslSetUp() noexcept {
  if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) != 1) return false;
  // The default library context can fail to be made (no memory for its locks and tables) while the
  // set-up still reports success, since loading the configuration ignores its errors. OpenSSL then goes
  // on with a context that has no locks, and the first call that takes one (the random generator's,
  // for instance) crashes. Only its getter tells.
  return OSSL_LIB_CTX_get0_global_default() != nullptr;
}

}  // namespace utility
