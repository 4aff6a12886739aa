#pragma once

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "platform/json.h"

namespace platform {

// The members of the JSON object in the file; an empty object when the file is missing,
// cannot be read, or holds anything but a JSON object. Values come back as parsed: integers
// stay signed or unsigned, numbers with a fraction or exponent stay floating-point.
Json read_settings_object(const std::filesystem::path& path);

// The file text: "{" on the first line, each member on its own line indented by two spaces,
// "}" alone on the last line with no line break after it, "{}" without members. Text that is
// not valid UTF-8 is written with replacement characters rather than refused.
[[nodiscard]] Result<std::string> format_settings(const Json& members);

// Creates the folder and any missing parents, readable by the user only.
[[nodiscard]] Result<void> create_private_folders(const std::filesystem::path& folder);

// Replaces the file with `text` so that a crash or a full disk never leaves it cut short: the
// text goes to a temporary file in the same folder, which is flushed to disk and renamed over
// the file, and the folder is flushed too. The file is readable and writable by the user
// only. On failure the previous file is left as it was and the temporary file is removed.
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& path, const std::string& text);

}  // namespace platform
