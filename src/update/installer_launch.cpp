#include "update/installer_launch.h"

#include "update/windows_command_line.h"

namespace update {

InstallerLaunch nsis_installer_launch(const std::filesystem::path& installer,
                                      std::span<const std::string> client_arguments) {
  std::string parameters = "/P /UPDATE /R /ARGS";
  for (const std::string& argument : client_arguments)
    parameters += ' ' + argument;
  return InstallerLaunch{.file = installer, .parameters = std::move(parameters)};
}

InstallerLaunch msi_installer_launch(const std::filesystem::path& package,
                                     std::span<const std::string> client_arguments,
                                     std::optional<std::string_view> system_root) {
  std::string file = "msiexec.exe";
  if (system_root && !system_root->empty())
    file = std::string(*system_root) + "\\System32\\msiexec.exe";

  std::string relaunch_arguments;
  for (const std::string& argument : client_arguments) {
    if (!relaunch_arguments.empty())
      relaunch_arguments += ' ';
    relaunch_arguments += quote_windows_argument(argument);
  }
  std::string property_value;
  for (char c : relaunch_arguments) {
    property_value += c;
    if (c == '"')
      property_value += '"';
  }

  std::string parameters = "/i " + quote_windows_argument(package.string(), Quoting::always) +
                           " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"" +
                           property_value + "\"";
  return InstallerLaunch{.file = std::move(file), .parameters = std::move(parameters)};
}

InstallerLaunch installer_launch(const WrittenInstaller& installer,
                                 std::span<const std::string> client_arguments,
                                 std::optional<std::string_view> system_root) {
  if (installer.kind == InstallerKind::msi)
    return msi_installer_launch(installer.path, client_arguments, system_root);
  return nsis_installer_launch(installer.path, client_arguments);
}

}  // namespace update
