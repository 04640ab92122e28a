#include "onvif/schema/fields.hpp"

#include <cerrno>
#include <climits>

#include <absl/strings/str_join.h>
#include <boost/algorithm/string/predicate.hpp>

namespace onvif {

bool TextEqualsIgnoringCase(std::string_view a, std::string_view b) {
  return boost::algorithm::iequals(a, b, std::locale());
}

}  // namespace onvif

namespace onvif::schema {

namespace {

// std::stoi in base 10 without exceptions: leading white space, one sign, then digits up to the
// first other character; unset without a leading number or outside 32 bits.
std::optional<std::int32_t> LeadingInt(std::string_view piece) {
  const std::string text(piece);
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

void IntListCodec::Split(std::string_view text, absl::FunctionRef<void(std::int32_t)> each) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
      if (const auto value = LeadingInt(text.substr(start, i - start))) each(*value);
      start = i + 1;
    }
  }
}

std::string IntListCodec::Join(const std::vector<std::int32_t>& items) { return absl::StrJoin(items, " "); }

void WordListCodec::Split(std::string_view text, absl::FunctionRef<void(std::string_view)> each) {
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separator(text[i])) {
      each(text.substr(start, i - start));
      while (i < text.size() && separator(text[i])) ++i;
      start = i;
      if (i == text.size()) {
        // A separator run at the end still ends a word: the last word is empty.
        if (i > 0 && separator(text[i - 1])) each({});
        break;
      }
    }
  }
}

std::string WordListCodec::Join(const std::vector<std::string>& items) { return absl::StrJoin(items, " "); }

}  // namespace onvif::schema
