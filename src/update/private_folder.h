#pragma once

#include <filesystem>

#include "platform/error.h"
#include "update/unique_fd.h"

namespace update {

// A new folder under `parent` that only this user can enter (mkdtemp, mode 0700), removed with
// everything in it when it goes unless kept. Files are made inside it through its descriptor,
// so that nothing renamed or planted on the way to it can redirect them.
class PrivateFolder {
 public:
  [[nodiscard]] static platform::Result<PrivateFolder> create(const std::filesystem::path& parent);

  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  // The folder stays when this object goes.
  void keep() { kept_ = true; }

 private:
  PrivateFolder(std::filesystem::path path, UniqueFd fd);

  std::filesystem::path path_;
  UniqueFd fd_;
  bool kept_ = false;
};

}  // namespace update
