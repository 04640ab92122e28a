#include "utility/wipe_arguments.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace utility {

void WipeOptionValues(int argc, char* argv[], const boost::program_options::parsed_options& parsed,
                      std::initializer_list<std::string_view> names) {
  // The parsed options keep the order of the command line, and each one its own tokens in order, so one
  // pass over argv finds every token; an argument the parser took for no option ("--") is passed over.
  int next = 1;
  for (const auto& option : parsed.options) {
    int last = 0;  // where the option's last token is: its value ("TEXT" or "--name=TEXT")
    for (const std::string& token : option.original_tokens) {
      for (int i = next; i < argc; ++i) {
        if (token == argv[i]) {
          last = i;
          next = i + 1;
          break;
        }
      }
    }
    const bool secret = std::find(names.begin(), names.end(), option.string_key) != names.end();
    if (!secret || last == 0 || option.value.size() != 1) continue;
    const std::string& value = option.value.front();
    const std::size_t length = std::strlen(argv[last]);
    if (length < value.size() || value.compare(0, value.size(), argv[last] + length - value.size()) != 0) continue;
    std::fill_n(argv[last] + length - value.size(), value.size(), '*');
  }
}

}  // namespace utility
