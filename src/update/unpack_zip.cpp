/*
 * Unpacks a zip archive held in memory into a folder given by descriptor, in two passes. The first
 * lists the entries and checks names, file types and declared sizes, so a refusal there leaves the
 * disk untouched. The second creates folders and files from the checked path parts, while a
 * running total shared by the entries counts the bytes really unpacked. A failure in the second
 * pass leaves what was already written in place.
 */
#include "update/unpack_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "update/new_file.h"
#include "update/unique_fd.h"

namespace update {

namespace {

struct DiscardArchive {
  // Opened read-only: discarding writes nothing back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, DiscardArchive>;

struct CloseEntry {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ZipEntryReader = std::unique_ptr<zip_file_t, CloseEntry>;

struct ArchiveEntry {
  zip_uint64_t index = 0;
  std::string name;
  std::vector<std::string> path;  // the path's parts below the folder, none "." or ".."
  bool folder = false;
};

platform::Error refused(const std::string& why) {
  return platform::Error{"the update archive is refused: " + why};
}

platform::Result<ZipArchive> open_archive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The source only borrows the bytes, which outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    // Copied before zip_error_fini, which releases the text that belongs to the error.
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(refused(why));
  }
  // On success the archive takes over the source, so discarding the archive frees both.
  // ZIP_CHECKCONS makes libzip refuse an archive whose records contradict each other.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    zip_source_free(source);  // still ours when the archive could not be opened
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(refused(why));
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

// The parts of an entry's path, or none when the path could reach outside the folder on Linux
// or on Windows, where the installer runs: absolute, a drive letter (any ':', which also names
// an NTFS stream there), a backslash (a separator there), or a ".." part.
std::optional<std::vector<std::string>> safe_path(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find_first_of("\\:") != std::string_view::npos)
    return std::nullopt;
  // Empty and "." parts are dropped: "a//./b.exe" gives "a" and "b.exe", and "./" gives an empty
  // list, which is not the same as the refusal above.
  std::vector<std::string> parts;
  while (!name.empty()) {
    auto slash = name.find('/');
    std::string_view part = name.substr(0, slash);
    // The whole part is compared, so a file named "..a" is still allowed.
    if (part == "..")
      return std::nullopt;
    if (!part.empty() && part != ".")
      parts.emplace_back(part);
    if (slash == std::string_view::npos)
      break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

// The file type that a Unix archiver recorded for the entry, 0 when none was recorded.
mode_t recorded_file_type(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
      system != ZIP_OPSYS_UNIX) {
    return 0;
  }
  // The Unix mode lies in the upper 16 bits: 0x81A40000 shifted is 0x81A4, octal 0100644, and the
  // mask leaves 0100000, which is S_IFREG.
  return static_cast<mode_t>(attributes >> 16) & S_IFMT;
}

platform::Result<std::vector<ArchiveEntry>> list_entries(zip_t* archive,
                                                         std::uint64_t max_unpacked_bytes) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0)
    return std::unexpected(refused("its entries cannot be listed"));
  std::vector<ArchiveEntry> entries;
  std::uint64_t declared_bytes = 0;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const char* name = zip_get_name(archive, index, 0);
    if (name == nullptr)
      return std::unexpected(refused("an entry has no name"));
    auto path = safe_path(name);
    if (!path)
      return std::unexpected(refused("the entry \"" + std::string(name) + "\" leaves its folder"));
    mode_t type = recorded_file_type(archive, index);
    // With no recorded type (0), the entry passes here and its name alone tells file from folder.
    if (type != 0 && type != S_IFREG && type != S_IFDIR) {
      return std::unexpected(refused("the entry \"" + std::string(name) +
                                     "\" is a symbolic link or another special file"));
    }
    // A trailing slash marks a folder in a zip archive, also where no Unix mode was recorded.
    bool folder = type == S_IFDIR || std::string_view(name).ends_with('/');
    if (path->empty() && !folder)
      return std::unexpected(refused("the entry \"" + std::string(name) + "\" names no file"));

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return std::unexpected(refused("the entry \"" + std::string(name) + "\" has no size"));
    // Written as a subtraction because a sum of declared sizes could wrap around. `declared_bytes`
    // never passes the bound, so the difference cannot wrap either. With a bound of 100 and 70
    // counted, an entry of 30 passes and one of 31 is refused.
    if (stat.size > max_unpacked_bytes - declared_bytes)
      return std::unexpected(refused("it unpacks to more than the bound"));
    declared_bytes += stat.size;

    entries.push_back(
        ArchiveEntry{.index = index, .name = name, .path = std::move(*path), .folder = folder});
  }
  return entries;
}

// Opens (making where missing) the folders `parts` below `root`, never through a symbolic link.
platform::Result<UniqueFd> open_folders(int root, std::span<const std::string> parts) {
  // A duplicate, so that replacing or closing `current` leaves the caller's descriptor open; with
  // no parts, the duplicate itself is returned.
  UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!current)
    return platform::fail(std::string("could not open the folder: ") + std::strerror(errno));
  for (const std::string& part : parts) {
    // An existing name is accepted because several entries can share a folder. Should it be a file
    // or a symbolic link, the open below fails on O_DIRECTORY or O_NOFOLLOW.
    if (::mkdirat(current.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
      return platform::fail("could not make the folder " + part + ": " + std::strerror(errno));
    UniqueFd next(
        ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next)
      return platform::fail("could not open the folder " + part + ": " + std::strerror(errno));
    // The assignment closes the parent's descriptor, so a deep path does not pile up open
    // descriptors.
    current = std::move(next);
  }
  return current;
}

platform::Result<void> unpack_file(zip_t* archive, const ArchiveEntry& entry, int root,
                                   std::uint64_t& unpacked_bytes,
                                   std::uint64_t max_unpacked_bytes) {
  std::span<const std::string> parts(entry.path);
  // The last part is the file's own name, the others are folders. list_entries lets no file
  // through with an empty path, so the size minus one cannot wrap.
  auto folder = open_folders(root, parts.first(parts.size() - 1));
  if (!folder)
    return std::unexpected(folder.error());
  // Creation is exclusive, so a second entry with the same path fails here instead of overwriting
  // the first.
  auto file = create_new_file(folder->get(), parts.back().c_str());
  if (!file)
    return std::unexpected(file.error());

  ZipEntryReader reader(zip_fopen_index(archive, entry.index, 0));
  if (!reader)
    return std::unexpected(refused("the entry \"" + entry.name + "\" cannot be read"));
  std::array<char, 64 * 1024> buffer;
  while (true) {
    zip_int64_t read = zip_fread(reader.get(), buffer.data(), buffer.size());
    if (read < 0)
      return std::unexpected(refused("the entry \"" + entry.name + "\" is damaged"));
    if (read == 0)
      break;
    // The sizes were declared by the archive itself; what it really holds is counted here.
    if (static_cast<std::uint64_t>(read) > max_unpacked_bytes - unpacked_bytes)
      return std::unexpected(refused("it unpacks to more than the bound"));
    // Counted across the entries through the reference, so many small files meet the same bound as
    // one large one.
    unpacked_bytes += static_cast<std::uint64_t>(read);
    auto written = write_all(file->get(), std::string_view(buffer.data(), read));
    if (!written)
      return std::unexpected(written.error());
  }
  return close_written_file(std::move(*file));
}

// The match is case-sensitive: "Setup.EXE" does not count.
bool names_installer(std::string_view name) {
  return name.ends_with(".exe") || name.ends_with(".msi");
}

}  // namespace

platform::Result<std::optional<std::string>> unpack_zip(std::string_view archive, int folder_fd,
                                                        std::uint64_t max_unpacked_bytes) {
  auto opened = open_archive(archive);
  if (!opened)
    return std::unexpected(opened.error());
  auto entries = list_entries(opened->get(), max_unpacked_bytes);
  if (!entries)
    return std::unexpected(entries.error());

  std::optional<std::string> first_installer;
  std::uint64_t unpacked_bytes = 0;
  for (const ArchiveEntry& entry : *entries) {
    if (entry.folder) {
      // Makes the folder even if no file lies in it. Files make their own missing parents, so the
      // archive may list a file before its folder.
      auto folder = open_folders(folder_fd, entry.path);
      if (!folder)
        return std::unexpected(folder.error());
      continue;
    }
    auto unpacked =
        unpack_file(opened->get(), entry, folder_fd, unpacked_bytes, max_unpacked_bytes);
    if (!unpacked)
      return std::unexpected(unpacked.error());
    // One path part means the top level: "sub/setup.exe" is passed over, while "./setup.exe"
    // counts because its "." was dropped.
    if (!first_installer && entry.path.size() == 1 && names_installer(entry.path.front()))
      first_installer = entry.path.front();
  }
  return first_installer;
}

}  // namespace update
