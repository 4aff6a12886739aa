#pragma once

#include <string_view>

#include "platform/error.h"
#include "update/unique_fd.h"

namespace update {

// Creates the file `name` in the folder `folder_fd` for writing, readable by this user only.
// It must not exist yet, not even as a symbolic link, so nothing planted is written through.
[[nodiscard]] platform::Result<UniqueFd> create_new_file(int folder_fd, const char* name);

// Writes all of `bytes`, going on after short writes and interruptions.
[[nodiscard]] platform::Result<void> write_all(int fd, std::string_view bytes);

// Closes a written file, so that a write error that only shows on close is reported.
[[nodiscard]] platform::Result<void> close_written_file(UniqueFd file);

}  // namespace update
