#pragma once

#include <filesystem>
#include <string>

namespace platform {

// An installer to start as the Windows shell opens a file: verb "open", no owner window, no
// working folder, shown normally.
struct InstallerLaunch {
  std::filesystem::path file;
  std::string parameters;  // one command-line text, as the installer receives it

  friend bool operator==(const InstallerLaunch&, const InstallerLaunch&) = default;
};

}  // namespace platform
