#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/json.h"

namespace platform {

// A larger file counts as unreadable: far above any real settings file, and a bound on what
// start-up reads (a valid file of 50 MB already takes over a second to load).
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024 * 1024;

// The file that a path named when it was read.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct SettingsFileContent {
  // The members of the file's JSON object; empty unless the file held one.
  Json members = Json::object();
  // Set when the path named a regular file with bytes in it that could not be read as a JSON
  // object, so that the first save keeps that file aside instead of destroying it.
  std::optional<FileIdentity> unusable_file;
};

// Reads the file at `path`, following links. Only a regular file of at most `max_bytes` is
// read, and it is opened without blocking, so that a FIFO or a
// device there can neither hold up nor flood start-up; such an entry holds no settings and
// gives an empty store with nothing to keep aside. A regular file that cannot be opened or
// read, is too large, is not JSON, nests deeper than kJsonMaxDepth or holds anything but an
// object gives an empty store too, and is reported as unusable. Bytes that are not UTF-8 are
// read as U+FFFD. Values come back as parsed: integers stay signed or unsigned, numbers with a
// fraction or exponent stay floating-point.
SettingsFileContent read_settings_file(const std::filesystem::path& path,
                                       std::size_t max_bytes = kMaxSettingsFileBytes);

// The file text: "{" on the first line, each member on its own line indented by two spaces,
// "}" alone on the last line with no line break after it, "{}" without members. Text that is
// not valid UTF-8 is written with replacement characters rather than refused.
[[nodiscard]] Result<std::string> format_settings(const Json& members);

// Creates the folder and any missing parents, readable by the user only.
[[nodiscard]] Result<void> create_private_folders(const std::filesystem::path& folder);

// Replaces the file with `text` so that a crash or a full disk never leaves it cut short: the
// text goes to a temporary file in the same folder, which is flushed to disk and renamed over
// the file, and the folder is flushed too. The rename replaces the folder's entry itself: a
// link there is replaced, never what it points to. The file is readable and writable by the
// user only. On failure the previous file is left as it was and the temporary file is
// removed.
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& path, const std::string& text);

// The temporary files of replace_file are named this followed by six letters or digits.
std::string temporary_file_prefix(const std::filesystem::path& path);

}  // namespace platform
