/*
 * Checks how the folder for application data is chosen, at two levels. A parameterized test hands
 * the three candidate folders straight to the resolver, so its cases do not depend on the machine.
 * One plain test sets real environment variables and goes through the function that reads them.
 */
#include "xdg_data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/settings_store.h"

namespace {

using platform::DataFolderSources;

// The sources stand in order of preference: XDG_DATA_HOME, HOME, then the home folder of the
// account. An expected value of nullopt means that resolving must fail.
struct DataFolderCase {
  const char* name;
  DataFolderSources sources;
  std::optional<std::string> expected;
};

class DataFolderTest : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(DataFolderTest, FollowsXdgDataHomeThenHome) {
  const auto folder = platform::resolve_xdg_data_folder("com.example.app", GetParam().sources);
  if (GetParam().expected) {
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, *GetParam().expected);
  } else {
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message,
              "cannot determine the folder for application data: XDG_DATA_HOME and HOME are "
              "not set and the user account has no home folder");
  }
}

// A relative or empty XDG_DATA_HOME is passed over, so "xdg" with HOME "/home/u" gives
// /home/u/.local/share/com.example.app. The .local/share part is added to a home folder but not to
// XDG_DATA_HOME. An empty HOME likewise falls through to the account.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderTest,
    ::testing::Values(
        DataFolderCase{"xdg_absolute", {"/xdg", "/home/u", "/acct"}, "/xdg/com.example.app"},
        DataFolderCase{
            "xdg_relative", {"xdg", "/home/u", "/acct"}, "/home/u/.local/share/com.example.app"},
        DataFolderCase{
            "xdg_empty", {"", "/home/u", std::nullopt}, "/home/u/.local/share/com.example.app"},
        DataFolderCase{"home_only",
                       {std::nullopt, "/home/u", std::nullopt},
                       "/home/u/.local/share/com.example.app"},
        DataFolderCase{"account_home",
                       {std::nullopt, std::nullopt, "/acct"},
                       "/acct/.local/share/com.example.app"},
        DataFolderCase{
            "empty_home", {std::nullopt, "", "/acct"}, "/acct/.local/share/com.example.app"},
        DataFolderCase{"nothing", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        DataFolderCase{"all_empty", {"", "", ""}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// XDG_DATA_HOME has to be unset before the second check, because it would win over HOME.
TEST(XdgDataFolderTest, ReadsTheEnvironment) {
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(platform::xdg_data_folder("com.example.app"), "/tmp/xdg-data/com.example.app");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/tmp/home", 1);
  EXPECT_EQ(platform::xdg_data_folder("com.example.app"), "/tmp/home/.local/share/com.example.app");
}

}  // namespace
