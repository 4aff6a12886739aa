#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// What the data folder is derived from: the environment's XDG_DATA_HOME and HOME, and the
// home folder of the user's account.
struct DataFolderSources {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> account_home;
};

[[nodiscard]] Result<std::filesystem::path> resolve_xdg_data_folder(
    std::string_view identifier, const DataFolderSources& sources);

}  // namespace platform
