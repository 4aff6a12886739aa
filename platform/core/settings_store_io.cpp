/*
 * Loads a settings object from disk and writes one back through POSIX calls. Reading is lenient: a
 * missing, unreadable or malformed file gives an empty object, while formatting, folder creation
 * and replacement hand their errors back in a Result. replace_file does not create the folder it
 * writes into, so create_private_folders has to have succeeded first. Descriptors and the
 * temporary file belong to scope-bound owners, so an early return cleans up after itself.
 */
#include "settings_store_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

bool read_all(int fd, std::string& text) {
  char buffer[16384];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0)
      return true;
    if (count < 0) {
      // A signal that arrives before any data only interrupts the call, so the read is repeated.
      if (errno == EINTR)
        continue;
      return false;
    }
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

Json read_settings_object(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  // Text read before an error is dropped here, so half a file is never parsed.
  if (!file.valid() || !read_all(file.get(), text))
    return Json::object();
  try {
    // A hand-edited file may hold text that is not UTF-8; the JSON reader would refuse the
    // whole file and every setting would be lost, so such bytes are read as U+FFFD instead.
    Json parsed = Json::parse(detail::utf8_repair(text), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object())
      return parsed;
  } catch (const Json::exception&) {
  }
  return Json::object();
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
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkostemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy; afterwards name holds the real file name.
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
  // The data must be flushed and closed without error before the rename, or a damaged file could
  // take the place of a good one.
  if (file.close() != 0)
    return std::unexpected(file_error("close", temporary.path(), errno));
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    return std::unexpected(file_error("replace", path, errno));
  }
  // After the rename the temporary name no longer exists, so the destructor must not unlink it.
  temporary.release();

  // The rename is a change to the folder, so it is the folder that has to be flushed for the new
  // name to last. An empty folder path stands for the current one.
  UniqueFd directory(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid())
    return std::unexpected(file_error("open the folder", folder, errno));
  if (::fsync(directory.get()) != 0) {
    return std::unexpected(file_error("flush the folder", folder, errno));
  }
  return {};
}

}  // namespace platform
