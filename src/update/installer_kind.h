#pragma once

#include <string_view>

namespace update {

// What a verified download is, by its first bytes.
enum class DownloadKind {
  windows_executable,  // "MZ": taken as the NSIS installer
  msi_package,         // D0 CF 11 E0 A1 B1 1A E1, a compound document
  zip_archive,         // "PK" followed by 03 04, 05 06 or 07 08
  unknown,
};

// The kind of installer that is started, which decides its launch parameters.
enum class InstallerKind { nsis, msi };

DownloadKind detect_download_kind(std::string_view download);

}  // namespace update
