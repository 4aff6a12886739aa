#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_metadata.h"
#include "config/builtin_assets.h"
#include "config/builtin_config.h"
#include "platform/access_authority.h"
#include "platform/image.h"

namespace config {

// Everything fixed when the program is built that the shell needs to create the
// application. Built once on the context thread, read-only once the shell owns it.
struct AppContext {
  BuiltinConfig config;
  BuiltinAssets assets;
  std::optional<platform::RgbaImage> default_window_icon;  // none when it cannot be loaded
  std::optional<std::vector<std::uint8_t>> other_platforms_app_icon;
  std::optional<platform::RgbaImage> tray_icon;  // the tray icon is made in code
  AppMetadata metadata;
  PagePattern page_pattern = DirectPattern{};
  // Judges every page call by the page grant; made from the permission catalogue and it.
  std::shared_ptr<const platform::AccessAuthority> authority;
  // Page scripts of the services' global page interface; that interface is off.
  std::optional<std::vector<std::string>> global_page_api_scripts;
};

}  // namespace config
