#pragma once
#include <optional>
#include <string_view>

#include "common_generated.h"

namespace tavorin::client {

// The track type whose name equals `text` without regard to case; empty when none does.
std::optional<schema::TrackType> ParseTrackType(std::string_view text);

}  // namespace tavorin::client
