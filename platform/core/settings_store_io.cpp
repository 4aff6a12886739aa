#include "settings_store_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/json_bounded.h"
#include "utf8.h"

namespace platform {
namespace {

std::string system_error_text(int error) {
  return std::strerror(error);
}

Error file_error(const char* action, const std::filesystem::path& path, int error) {
  return Error{std::string("cannot ") + action + " " + path.string() + ": " +
               system_error_text(error)};
}

// Owns one open file descriptor and closes it when it goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0)
      (void)::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that an error of the close itself can be seen.
  int close() {
    // The descriptor counts as gone even if the close fails. Clearing fd_ keeps the destructor
    // from closing the same number again, which another thread may have been given meanwhile.
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty())
      (void)::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // An empty path tells the destructor that there is nothing to unlink.
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Reads to the end, or fails once more than `limit` bytes have come: the size that fstat gave
// may have grown since.
bool read_at_most(int fd, std::size_t limit, std::string& text) {
  char buffer[16384];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0)
      return true;
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (static_cast<std::size_t>(count) > limit - text.size())
      return false;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

int write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

}  // namespace

SettingsFileContent read_settings_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Looked at before it is opened, so that no device is ever opened; the open itself cannot
  // block either, should a FIFO take the file's place in between.
  struct stat found {};
  if (::stat(path.c_str(), &found) != 0 || !S_ISREG(found.st_mode))
    return {};
  FileIdentity identity{.device = found.st_dev, .inode = found.st_ino};
  const auto unusable = [&identity](bool has_bytes) {
    SettingsFileContent content;
    if (has_bytes)
      content.unusable_file = identity;
    return content;
  };
  if (static_cast<std::uintmax_t>(found.st_size) > max_bytes)
    return unusable(true);

  // A file that this user may not read is still renamed aside before the first save replaces
  // it, which needs no permission on the file itself.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid())
    return unusable(found.st_size > 0);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
    return {};
  identity = FileIdentity{.device = opened.st_dev, .inode = opened.st_ino};
  std::string text;
  if (static_cast<std::uintmax_t>(opened.st_size) > max_bytes ||
      !read_at_most(file.get(), max_bytes, text)) {
    return unusable(true);
  }

  // A hand-edited file may hold text that is not UTF-8; the JSON reader would refuse the
  // whole file and every setting would be lost, so such bytes are read as U+FFFD instead.
  // The size was bounded as the file was read, the depth is bounded here: nothing recursive
  // (copies, comparison, printing) ever sees a deeper value.
  auto parsed = json_parse_bounded(
      detail::utf8_repair(text), JsonBounds{.max_bytes = std::numeric_limits<std::size_t>::max()});
  if (parsed && parsed->is_object()) {
    SettingsFileContent content;
    content.members = std::move(*parsed);
    return content;
  }
  return unusable(!text.empty());
}

Result<std::string> format_settings(const Json& members) {
  try {
    return members.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  } catch (const Json::exception& error) {
    return fail(std::string("cannot write the settings as JSON: ") + error.what());
  }
}

Result<void> create_private_folders(const std::filesystem::path& folder) {
  // Ends the recursion for relative paths: the parent of "a" is the empty path, meaning the
  // current folder.
  if (folder.empty())
    return {};
  struct stat status {};
  if (::stat(folder.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode))
      return {};
    return std::unexpected(file_error("create the folder", folder, ENOTDIR));
  }
  // Parents come first, since mkdir makes one level only. The root is its own parent, which the
  // comparison catches to stop the recursion.
  if (const auto parent = folder.parent_path(); parent != folder) {
    auto created = create_private_folders(parent);
    if (!created)
      return created;
  }
  // EEXIST is accepted because another process may create the folder between the stat and this
  // call.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(file_error("create the folder", folder, errno));
  }
  return {};
}

Result<void> replace_file(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path folder = path.parent_path();
  std::string pattern = (folder / (temporary_file_prefix(path) + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp creates the file with mode 0600.
  UniqueFd file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.valid())
    return std::unexpected(file_error("create a file in", folder, errno));
  TemporaryFile temporary(name.data());

  if (const int error = write_all(file.get(), text)) {
    return std::unexpected(file_error("write", temporary.path(), error));
  }
  if (::fsync(file.get()) != 0) {
    return std::unexpected(file_error("flush", temporary.path(), errno));
  }
  if (file.close() != 0)
    return std::unexpected(file_error("close", temporary.path(), errno));
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    return std::unexpected(file_error("replace", path, errno));
  }
  temporary.release();

  UniqueFd directory(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid())
    return std::unexpected(file_error("open the folder", folder, errno));
  if (::fsync(directory.get()) != 0) {
    return std::unexpected(file_error("flush the folder", folder, errno));
  }
  return {};
}

std::string temporary_file_prefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + ".";
}

}  // namespace platform
