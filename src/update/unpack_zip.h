#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace update {

// Unpacks the zip archive `archive` into the empty folder `folder_fd`, every entry in the order
// of the archive's central directory. Refused as a whole, before anything is written, when an
// entry's path could leave the folder (absolute, "..", a drive letter or any ':', a backslash)
// or the entry is a symbolic link or another special file, or when the entries' declared sizes
// add up to more than `max_unpacked_bytes`; the bytes actually unpacked are counted against the
// same bound as they are written. Gives the name of the first file at the archive's top level
// (central-directory order) whose name ends in ".exe" or ".msi", or none.
[[nodiscard]] platform::Result<std::optional<std::string>> unpack_zip(
    std::string_view archive, int folder_fd, std::uint64_t max_unpacked_bytes);

}  // namespace update
