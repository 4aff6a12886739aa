#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/updater_settings.h"
#include "platform/json.h"

namespace config {

// The configuration settings fixed when the client is built. An optional setting is absent
// when it has no value; an absent setting differs from an empty one.

struct IdentitySettings {
  std::optional<std::string> schema;
  std::optional<std::string> product_name;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> version;
  std::string identifier;  // names the per-user data folder
};

struct FrontendUrl {
  std::string url;
};
using FrontendFiles = std::vector<std::filesystem::path>;
// Where the built-in pages come from: an address, a folder, or a list of files.
using FrontendSource = std::variant<FrontendUrl, std::filesystem::path, FrontendFiles>;

struct BuildSettings {
  std::optional<FrontendSource> frontend;
  std::optional<std::string> dev_url;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::string> runner;
  std::optional<std::vector<std::string>> features;
  std::vector<std::filesystem::path> additional_watch_folders;
};

struct DirectPattern {};
struct IsolatedPattern {
  std::filesystem::path folder;
};
// Whether pages talk to the native side directly or through an isolation layer.
using PagePattern = std::variant<DirectPattern, IsolatedPattern>;

// The shell's file-serving scheme for pages.
struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct AppSettings {
  std::vector<platform::Json> windows;  // window declarations; the shell creates none itself
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  // Either one switch or the list of policy directives the shell must leave alone.
  std::variant<bool, std::vector<std::string>> keep_local_page_policy = false;
  bool freeze_prototype = false;
  AssetProtocol asset_protocol;
  PagePattern pattern = DirectPattern{};
  std::vector<std::string> capabilities;
  std::optional<platform::Json> page_headers;
  std::optional<platform::Json> tray_icon;
  bool global_page_api = false;
  bool macos_private_api = false;
  bool gtk_application_id = false;
  std::map<std::string, platform::Json> further_settings;
};

// How the Windows installer brings the Edge web-view runtime along.
struct DownloadWebviewBootstrapper {
  bool silent = true;
};

struct WindowsPackaging {
  DownloadWebviewBootstrapper webview_install = {};
  bool allow_downgrades = true;
  std::optional<std::string> digest_algorithm;
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> timestamp_url;
  std::optional<std::string> sign_command;
  bool timestamp_protocol = false;
  std::optional<std::filesystem::path> fixed_runtime_path;
  std::optional<platform::Json> msi_installer;
  std::optional<platform::Json> nsis_installer;
};

enum class PackageTargets { all };

// Read by the packaging step that builds the installer; the running client does not use it.
struct PackagingSettings {
  bool active = true;
  PackageTargets targets = PackageTargets::all;
  std::vector<std::filesystem::path> icons;
  std::optional<std::filesystem::path> license_file;
  WindowsPackaging windows;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::optional<platform::Json> resources;
  std::optional<platform::Json> file_associations;
  std::optional<platform::Json> external_programs;
  bool create_update_artifacts = false;
  bool use_local_tools = false;
  // Linux, macOS, iOS and Android packages take the shell's defaults.
};

struct BuiltinConfig {
  IdentitySettings identity;
  BuildSettings build;
  AppSettings app;
  PackagingSettings packaging;
  // Settings of the shell's services, by service name; only "updater" has any.
  std::map<std::string, platform::Json> plugins;
};

BuiltinConfig build_builtin_config();

}  // namespace config
