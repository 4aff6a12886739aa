#pragma once

#include <string_view>

#include "config/build_settings.h"

namespace config {

inline constexpr std::string_view SERVICE_HOST = build::service_host;
// The web application's start page.
inline constexpr std::string_view APP_URL = build::app_url;
// The push endpoint that the poller asks for new messages.
inline constexpr std::string_view PUSH_URL = build::push_url;
// Where the updater reads which version is current.
inline constexpr std::string_view UPDATE_MANIFEST_URL = build::update_manifest_url;
// Every page of the service host, whatever its path, query or fragment.
inline constexpr std::string_view REMOTE_URL_PATTERN = build::remote_url_pattern;
// Base64 text of the minisign public-key file that update signatures are verified with.
inline constexpr std::string_view UPDATE_PUBKEY = build::update_pubkey;

}  // namespace config
