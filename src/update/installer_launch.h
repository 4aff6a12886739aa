#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/installer_launch.h"
#include "update/write_installer.h"

namespace update {

using platform::InstallerLaunch;

// The NSIS installer itself with "/P /UPDATE /R /ARGS" (passive, update, start the client
// again with these arguments), then the client's own command-line arguments separated by
// single spaces; NSIS hands everything after /ARGS to the client as it stands.
InstallerLaunch nsis_installer_launch(const std::filesystem::path& installer,
                                      std::span<const std::string> client_arguments);

// msiexec.exe from "<system_root>\System32" ("msiexec.exe" alone when SYSTEMROOT is unset or
// empty) with "/i", the package path, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True" and
// LAUNCHAPPARGS="...". The package path is quoted by the Windows command-line rules; inside
// LAUNCHAPPARGS each argument is quoted by the same rules, so that the client started again
// reads back the arguments it had, and every quote is then doubled as msiexec wants inside a
// property value, so that no argument ends the value early and adds options of msiexec.
InstallerLaunch msi_installer_launch(const std::filesystem::path& package,
                                     std::span<const std::string> client_arguments,
                                     std::optional<std::string_view> system_root);

// The launch for a written installer, by its kind.
InstallerLaunch installer_launch(const WrittenInstaller& installer,
                                 std::span<const std::string> client_arguments,
                                 std::optional<std::string_view> system_root);

}  // namespace update
