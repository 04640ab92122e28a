/*
 * Finds the schema track type whose generated name matches the text, comparing each name in turn
 * letter by letter, without regard to case under the global locale.
 */
#include "client/model/track_type.hpp"

#include <locale>

namespace tavorin::client {

std::optional<schema::TrackType> ParseTrackType(std::string_view text) {
  // The facet comes from the global locale current at each call, so changing that locale changes
  // which letters count as equal.
  const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
  const auto same = [&](std::string_view name) {
    if (name.size() != text.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (ctype.toupper(name[i]) != ctype.toupper(text[i])) return false;
    }
    return true;
  };
  for (auto value : schema::EnumValuesTrackType()) {
    if (same(schema::EnumNameTrackType(value))) return value;
  }
  return std::nullopt;
}

}  // namespace tavorin::client
