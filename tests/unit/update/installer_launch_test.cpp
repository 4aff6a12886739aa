#include "update/installer_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using update::InstallerLaunch;
using update::msi_installer_launch;
using update::nsis_installer_launch;

const std::string kPackage = R"(C:\Users\Kim Lee\AppData\Local\Temp\velmor-update-a1b2c3\x.msi)";

// The arguments that a Windows program reads from `command_line` by the rules of
// CommandLineToArgvW and the C runtime: 2n backslashes before a quote are n backslashes and
// the quote opens or closes a quoted part; 2n+1 are n and a literal quote; other backslashes
// are literal; blanks and tabs outside quotes separate arguments.
std::vector<std::string> windows_arguments(const std::string& command_line) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (std::size_t index = 0; index < command_line.size(); ++index) {
    char c = command_line[index];
    if (c == '\\') {
      std::size_t backslashes = 0;
      while (index < command_line.size() && command_line[index] == '\\') {
        ++backslashes;
        ++index;
      }
      in_argument = true;
      if (index < command_line.size() && command_line[index] == '"') {
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1)
          current += '"';
        else
          quoted = !quoted;
      } else {
        current.append(backslashes, '\\');
        --index;
      }
    } else if (c == '"') {
      in_argument = true;
      quoted = !quoted;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_argument)
        arguments.push_back(current);
      current.clear();
      in_argument = false;
    } else {
      in_argument = true;
      current += c;
    }
  }
  if (in_argument)
    arguments.push_back(current);
  return arguments;
}

// msiexec's own reading of its parameters: blanks outside quotes separate them, and inside a
// quoted part two quotes stand for one.
std::vector<std::string> msiexec_parameters(const std::string& parameters) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  for (std::size_t index = 0; index < parameters.size(); ++index) {
    char c = parameters[index];
    if (c == '"') {
      if (quoted && index + 1 < parameters.size() && parameters[index + 1] == '"') {
        current += '"';
        ++index;
      } else {
        quoted = !quoted;
      }
    } else if (c == ' ' && !quoted) {
      items.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  items.push_back(current);
  return items;
}

TEST(InstallerLaunch, StartsAnNsisInstallerWithTheClientsArguments) {
  const std::string installer = R"(C:\Temp\velmor-update-a1b2c3\velmor-update.exe)";
  EXPECT_EQ(nsis_installer_launch(installer, {}),
            (InstallerLaunch{.file = installer, .parameters = "/P /UPDATE /R /ARGS"}));
  const std::vector<std::string> two = {"--minimized", "--profile=work"};
  EXPECT_EQ(nsis_installer_launch(installer, two),
            (InstallerLaunch{.file = installer,
                             .parameters = "/P /UPDATE /R /ARGS --minimized --profile=work"}));
}

TEST(InstallerLaunch, StartsAnMsiPackageWithMsiexec) {
  const std::string fixed = "/passive /promptrestart AUTOLAUNCHAPP=True";
  EXPECT_EQ(
      msi_installer_launch(kPackage, {}, "C:\\Windows"),
      (InstallerLaunch{.file = R"(C:\Windows\System32\msiexec.exe)",
                       .parameters = "/i \"" + kPackage + "\" " + fixed + " LAUNCHAPPARGS=\"\""}));
  EXPECT_EQ(msi_installer_launch(kPackage, {}, std::nullopt).file, "msiexec.exe");
  EXPECT_EQ(msi_installer_launch(kPackage, {}, "").file, "msiexec.exe");

  const std::vector<std::string> two = {"--minimized", "--profile=work"};
  EXPECT_EQ(msi_installer_launch(kPackage, two, "C:\\Windows").parameters,
            "/i \"" + kPackage + "\" " + fixed + " LAUNCHAPPARGS=\"--minimized --profile=work\"");

  const std::vector<std::string> with_quote = {"--title=say \"hi\""};
  EXPECT_EQ(msi_installer_launch(kPackage, with_quote, "C:\\Windows").parameters,
            "/i \"" + kPackage + "\" " + fixed + R"( LAUNCHAPPARGS="""--title=say \""hi\""""")");
}

// Whatever the arguments hold, msiexec sees its six parameters, the package path whole, and
// the client started again reads back exactly the arguments it had.
TEST(InstallerLaunch, NoArgumentSplitsOrAddsMsiexecParameters) {
  const std::vector<std::vector<std::string>> argument_lists = {
      {},
      {"plain"},
      {"two words", "--flag"},
      {""},
      {"say \"hi\""},
      {"\" /qn TRANSFORMS=\"evil.mst"},
      {"\"", "\"\""},
      {R"(C:\dir\)"},
      {R"(C:\my dir\)"},
      {R"(a\\"b)", R"(\\server\share)"},
      {"tab\there", "line\nbreak"},
      {"/qn", "/x", "{00000000-0000-0000-0000-000000000000}"},
  };
  for (const auto& arguments : argument_lists) {
    auto launch = msi_installer_launch(kPackage, arguments, "C:\\Windows");
    auto items = msiexec_parameters(launch.parameters);
    ASSERT_EQ(items.size(), 6u) << launch.parameters;
    EXPECT_EQ(items[0], "/i");
    EXPECT_EQ(items[1], kPackage);
    EXPECT_EQ(items[2], "/passive");
    EXPECT_EQ(items[3], "/promptrestart");
    EXPECT_EQ(items[4], "AUTOLAUNCHAPP=True");
    ASSERT_TRUE(items[5].starts_with("LAUNCHAPPARGS=")) << items[5];
    EXPECT_EQ(windows_arguments(items[5].substr(14)), arguments) << launch.parameters;
  }
}

TEST(InstallerLaunch, FollowsTheWrittenInstallersKind) {
  const update::WrittenInstaller msi{
      .kind = update::InstallerKind::msi, .folder = "/tmp/f", .path = "/tmp/f/x.msi"};
  EXPECT_EQ(update::installer_launch(msi, {}, std::nullopt).file, "msiexec.exe");
  const update::WrittenInstaller nsis{
      .kind = update::InstallerKind::nsis, .folder = "/tmp/f", .path = "/tmp/f/x.exe"};
  EXPECT_EQ(update::installer_launch(nsis, {}, std::nullopt),
            (InstallerLaunch{.file = "/tmp/f/x.exe", .parameters = "/P /UPDATE /R /ARGS"}));
}

}  // namespace
