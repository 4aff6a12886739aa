/*
 * Creates a file exclusively, writes a byte string to its descriptor in a loop, and closes it with
 * the result checked, each failing step turning errno into a message.
 */
#include "update/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace update {

platform::Result<UniqueFd> create_new_file(int folder_fd, const char* name) {
  UniqueFd file(
      ::openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file)
    return platform::fail(std::string("could not create ") + name + ": " + std::strerror(errno));
  return file;
}

platform::Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return platform::fail(std::string("could not write the installer: ") + std::strerror(errno));
    }
    // A short write leaves a tail: after 4096 of 10000 bytes, the next pass writes from byte 4096
    // with 5904 left.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

platform::Result<void> close_written_file(UniqueFd file) {
  if (file.reset() != 0)
    return platform::fail(std::string("could not write the installer: ") + std::strerror(errno));
  return {};
}

}  // namespace update
