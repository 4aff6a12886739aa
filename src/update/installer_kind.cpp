#include "update/installer_kind.h"

namespace update {

DownloadKind detect_download_kind(std::string_view download) {
  using namespace std::string_view_literals;
  if (download.starts_with("MZ"sv))
    return DownloadKind::windows_executable;
  if (download.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv))
    return DownloadKind::msi_package;
  // A local file header, the end record of an empty archive, or a spanning marker.
  if (download.starts_with("PK\x03\x04"sv) || download.starts_with("PK\x05\x06"sv) ||
      download.starts_with("PK\x07\x08"sv)) {
    return DownloadKind::zip_archive;
  }
  return DownloadKind::unknown;
}

}  // namespace update
