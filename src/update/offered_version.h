#pragma once

#include <string_view>

#include "config/semantic_version.h"
#include "platform/error.h"

namespace update {

// A version as the update manifest and a signature's trusted comment write it: every leading
// lower-case "v" is dropped ("vv1.2.3" is 1.2.3), and the rest must be a semantic version.
[[nodiscard]] platform::Result<config::SemanticVersion> parse_offered_version(
    std::string_view text);

}  // namespace update
