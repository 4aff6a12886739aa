#include "update/write_installer.h"

#include "update/new_file.h"
#include "update/private_folder.h"
#include "update/unpack_zip.h"

namespace update {

namespace {

platform::Result<void> write_single_file(const PrivateFolder& folder, const char* name,
                                         std::string_view bytes) {
  auto file = create_new_file(folder.fd(), name);
  if (!file)
    return std::unexpected(file.error());
  auto written = write_all(file->get(), bytes);
  if (!written)
    return std::unexpected(written.error());
  return close_written_file(std::move(*file));
}

}  // namespace

platform::Result<WrittenInstaller> write_installer(std::string_view verified_download,
                                                   const std::filesystem::path& temporary_folder,
                                                   std::uint64_t max_unpacked_bytes) {
  const DownloadKind download_kind = detect_download_kind(verified_download);
  if (download_kind == DownloadKind::unknown)
    return platform::fail("the update is neither an executable, an MSI package nor a zip archive");

  auto folder = PrivateFolder::create(temporary_folder);
  if (!folder)
    return std::unexpected(folder.error());

  WrittenInstaller installer{.kind = InstallerKind::nsis, .folder = folder->path(), .path = {}};
  switch (download_kind) {
    case DownloadKind::windows_executable:
    case DownloadKind::msi_package: {
      const bool msi = download_kind == DownloadKind::msi_package;
      const char* name = msi ? "velmor-update.msi" : "velmor-update.exe";
      auto written = write_single_file(*folder, name, verified_download);
      if (!written)
        return std::unexpected(written.error());
      installer.kind = msi ? InstallerKind::msi : InstallerKind::nsis;
      installer.path = folder->path() / name;
      break;
    }
    case DownloadKind::zip_archive: {
      auto found = unpack_zip(verified_download, folder->fd(), max_unpacked_bytes);
      if (!found)
        return std::unexpected(found.error());
      if (!*found)
        return platform::fail("the update archive holds no .exe or .msi file");
      installer.kind = (*found)->ends_with(".msi") ? InstallerKind::msi : InstallerKind::nsis;
      installer.path = folder->path() / **found;
      break;
    }
    case DownloadKind::unknown:
      break;
  }
  folder->keep();
  return installer;
}

}  // namespace update
