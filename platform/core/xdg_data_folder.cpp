/*
 * Works out the folder for an application's data from the environment and the user account. One
 * function gathers the sources, the other picks among them without reading the environment, and
 * neither creates the folder.
 */
#include "xdg_data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/settings_store.h"

namespace platform {
namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::optional<std::string> account_home_folder() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing account entry is reported as success with a null result, so both are tested. The
  // strings point into the buffer and must be copied before it goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

bool usable(const std::optional<std::string>& value) {
  return value && !value->empty();
}

}  // namespace

Result<std::filesystem::path> resolve_xdg_data_folder(std::string_view identifier,
                                                      const DataFolderSources& sources) {
  // A relative XDG_DATA_HOME is ignored just like an empty one.
  if (usable(sources.xdg_data_home) &&
      std::filesystem::path(*sources.xdg_data_home).is_absolute()) {
    return std::filesystem::path(*sources.xdg_data_home) / identifier;
  }
  const std::optional<std::string>& home =
      usable(sources.home) ? sources.home : sources.account_home;
  if (!usable(home)) {
    return fail(
        "cannot determine the folder for application data: XDG_DATA_HOME and HOME are not "
        "set and the user account has no home folder");
  }
  return std::filesystem::path(*home) / ".local" / "share" / identifier;
}

Result<std::filesystem::path> xdg_data_folder(std::string_view identifier) {
  DataFolderSources sources{.xdg_data_home = environment_value("XDG_DATA_HOME"),
                            .home = environment_value("HOME"),
                            .account_home = std::nullopt};
  // The account is looked up only when HOME is unset or empty.
  if (!usable(sources.home))
    sources.account_home = account_home_folder();
  return resolve_xdg_data_folder(identifier, sources);
}

}  // namespace platform
