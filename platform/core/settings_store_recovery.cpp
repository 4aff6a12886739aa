#include "settings_store_recovery.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kUnreadableMark = ".unreadable-";
// Kept files of the same second get "-1" to "-9" after the time, which still sorts them.
constexpr int kNamesPerSecond = 10;

std::string utc_time_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text, length);
}

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The part after the mark of a name that keep_unreadable_file gave: "20260105T093000Z",
// perhaps followed by "-" and one digit. A file of another name is the user's, and stays.
bool is_kept_file_suffix(std::string_view suffix) {
  if (suffix.size() != 16 && suffix.size() != 18)
    return false;
  for (std::size_t i = 0; i < 16; ++i) {
    const bool digit_expected = i != 8 && i != 15;
    if (digit_expected ? !is_digit(suffix[i]) : suffix[i] != (i == 8 ? 'T' : 'Z'))
      return false;
  }
  return suffix.size() == 16 || (suffix[16] == '-' && is_digit(suffix[17]));
}

bool is_temporary_file_suffix(std::string_view suffix) {
  return suffix.size() == 6 && std::ranges::all_of(suffix, [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// The names in the folder of `path` that begin with `prefix` and whose rest passes `matches`.
template <typename Matches>
std::vector<std::string> names_in_folder(const std::filesystem::path& path, std::string_view prefix,
                                         Matches matches) {
  std::vector<std::string> names;
  std::error_code error;
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.starts_with(prefix) && matches(std::string_view(name).substr(prefix.size())))
      names.push_back(std::move(name));
  }
  return names;
}

void remove_older_kept_files(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kUnreadableMark);
  std::vector<std::string> kept = names_in_folder(path, prefix, is_kept_file_suffix);
  if (kept.size() <= kKeptUnreadableFiles)
    return;
  // The names hold the time at which each file was kept, so they sort oldest first.
  std::ranges::sort(kept);
  kept.resize(kept.size() - kKeptUnreadableFiles);
  for (const std::string& name : kept)
    (void)::unlink((path.parent_path() / name).c_str());
}

// Gives the file at `path` the name `aside` as well, or else moves it there; never replaces
// what is at `aside`. 0 or the error.
int give_name(const char* path, const char* aside) {
  if (::link(path, aside) == 0)
    return 0;
  // EPERM also stands for a file of another owner when links to those are protected, and for
  // a file system without hard links: a rename still works there.
  if (errno == EEXIST || errno == ENOENT)
    return errno;
  if (::renameat2(AT_FDCWD, path, AT_FDCWD, aside, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL)
    return errno;
  // A file system that cannot rename without replacing: the folder is the user's own, so the
  // name checked free stays free.
  struct stat taken {};
  if (::lstat(aside, &taken) == 0)
    return EEXIST;
  return ::rename(path, aside) == 0 ? 0 : errno;
}

}  // namespace

Result<void> keep_unreadable_file(const std::filesystem::path& path, FileIdentity unusable) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT)
      return {};
    return fail("cannot look at " + path.string() + ": " + std::strerror(errno));
  }
  if (!S_ISREG(entry.st_mode) ||
      FileIdentity{.device = entry.st_dev, .inode = entry.st_ino} != unusable) {
    return {};
  }

  const std::string name = path.filename().string() + std::string(kUnreadableMark) +
                           utc_time_stamp(std::chrono::system_clock::now());
  int error = EEXIST;
  for (int attempt = 0; attempt < kNamesPerSecond && error == EEXIST; ++attempt) {
    const std::filesystem::path aside =
        path.parent_path() / (attempt == 0 ? name : name + "-" + std::to_string(attempt));
    error = give_name(path.c_str(), aside.c_str());
    if (error == 0) {
      // It may hold the push token. A file of another owner keeps its mode: it cannot be
      // changed, and it was never this user's to read anyway.
      if ((entry.st_mode & 07777 & ~0600) != 0)
        (void)::chmod(aside.c_str(), entry.st_mode & 0600);
      remove_older_kept_files(path);
      return {};
    }
  }
  if (error == ENOENT)
    return {};
  return fail("cannot keep the unreadable " + path.string() + " aside: " + std::strerror(error));
}

void remove_stale_temporary_files(const std::filesystem::path& path) {
  const auto stale_before = std::chrono::system_clock::now() - kStaleTemporaryFileAge;
  for (const std::string& name :
       names_in_folder(path, temporary_file_prefix(path), is_temporary_file_suffix)) {
    const std::filesystem::path temporary = path.parent_path() / name;
    struct stat status {};
    if (::lstat(temporary.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
      continue;
    const auto written = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec) +
                         std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    if (written <= stale_before)
      (void)::unlink(temporary.c_str());
  }
}

}  // namespace platform
