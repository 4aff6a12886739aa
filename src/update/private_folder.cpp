/*
 * Makes a uniquely named folder, holds it open by descriptor, and deletes the tree on destruction
 * unless it is marked as kept. A move sets that mark on the source, so two objects are not both
 * responsible for the deletion.
 */
#include "update/private_folder.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace update {

platform::Result<PrivateFolder> PrivateFolder::create(const std::filesystem::path& parent) {
  // mkdtemp replaces the X characters in place, so this must be a writable string, and afterwards
  // it holds the real path.
  std::string pattern = (parent / "velmor-update-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return platform::fail("could not make a folder in " + parent.string() + ": " +
                          std::strerror(errno));
  }
  UniqueFd fd(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // Saved first, because the removal below may change errno.
    std::string why = std::strerror(errno);
    std::error_code ignored;
    std::filesystem::remove(pattern, ignored);
    return platform::fail("could not open the folder " + pattern + ": " + why);
  }
  return PrivateFolder(pattern, std::move(fd));
}

PrivateFolder::PrivateFolder(std::filesystem::path path, UniqueFd fd)
    : path_(std::move(path)), fd_(std::move(fd)) {}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::move(other.fd_)), kept_(other.kept_) {
  other.kept_ = true;  // the moved-from object owns nothing on disk any more
}

PrivateFolder::~PrivateFolder() {
  fd_.reset();
  if (!kept_ && !path_.empty()) {
    // remove_all does not follow symbolic links, so it removes only what lies inside.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace update
