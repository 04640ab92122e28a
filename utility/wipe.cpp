/*
 * Growing to capacity first brings spare bytes into the cleansed range.
 */
#include "utility/wipe.hpp"

namespace utility {

void WipeText(std::string& text) {
  text.resize(text.capacity());
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace utility
