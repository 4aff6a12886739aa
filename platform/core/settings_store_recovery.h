#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

#include "platform/error.h"
#include "settings_store_io.h"

namespace platform {

// At most this many kept-aside files of one settings file stay in its folder; older ones go.
inline constexpr std::size_t kKeptUnreadableFiles = 3;

// A temporary file this old belongs to a save that was cut short: a save writes its
// temporary file and renames it within moments, so that of another running client is younger.
inline constexpr std::chrono::seconds kStaleTemporaryFileAge{60};

// Keeps the file at `path` beside it as "<name>.unreadable-<UTC time>" (for example
// "settings.json.unreadable-20260105T093000Z") when the folder's entry there is still the
// regular file `unusable`, so that the save that follows cannot destroy it. Nothing is copied:
// the file gets a second name (or, where that cannot be had, as for a file of another owner,
// is renamed, which needs no permission on the file), so it is kept byte for byte whatever its
// size and even when it cannot be read. Its mode is narrowed to the user's own read and write
// at most. An entry that is gone, is a link or is another file by now needs nothing: the save
// replaces only the entry, never a file that a link points to. Keeps the newest
// kKeptUnreadableFiles of these files and removes older ones. Fails, and the save with it,
// when the file cannot be kept.
[[nodiscard]] Result<void> keep_unreadable_file(const std::filesystem::path& path,
                                                FileIdentity unusable);

// Removes the temporary files of saves of `path` that were cut short (by a crash or a kill
// during a save): regular files in its folder named as replace_file names them and last
// written at least kStaleTemporaryFileAge ago. Errors are dropped: the files are only clutter
// (though each holds a copy of the settings).
void remove_stale_temporary_files(const std::filesystem::path& path);

}  // namespace platform
