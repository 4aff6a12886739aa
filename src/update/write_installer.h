#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/error.h"
#include "update/installer_kind.h"
#include "update/size_limits.h"

namespace update {

// An installer on disk, ready to be started.
struct WrittenInstaller {
  InstallerKind kind;
  std::filesystem::path folder;  // the new private folder that holds it
  std::filesystem::path path;
};

// Puts a verified download on disk as an installer, in a new private folder of its own under
// `temporary_folder`: an executable as "velmor-update.exe", an MSI package as
// "velmor-update.msi", a zip archive unpacked whole (see unpack_zip) with its first top-level
// ".exe" (NSIS) or ".msi" file taken. Fails, and leaves nothing behind, for any other download,
// a zip without an installer or one that is refused, and a file that cannot be written.
// Call it only with bytes whose signature has been verified.
[[nodiscard]] platform::Result<WrittenInstaller> write_installer(
    std::string_view verified_download, const std::filesystem::path& temporary_folder,
    std::uint64_t max_unpacked_bytes = kMaxUnpackedBytes);

}  // namespace update
