#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/semantic_version.h"
#include "platform/error.h"

namespace update {

// One download of the manifest: where the installer lies and the base64 text of its minisign
// signature file.
struct UpdatePlatformEntry {
  std::string url;
  std::string signature;

  bool operator==(const UpdatePlatformEntry&) const = default;
};

// The update manifest as the service host serves it, every key type-checked.
struct UpdateManifest {
  config::SemanticVersion version;  // from `version` or `name`, leading "v"s dropped
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // an RFC 3339 date-time
  // The per-platform form; absent in the single-download form.
  std::optional<std::map<std::string, UpdatePlatformEntry>> platforms;
  // The single-download form; both present whenever `platforms` is absent.
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// Reads the manifest request's answer. Status 204 is no update (none), whatever the body;
// any other status outside 200 to 299 fails; otherwise the body must be a manifest with an
// entry for this client (see choose_platform_entry), or the whole document is rejected.
[[nodiscard]] platform::Result<std::optional<UpdateManifest>> read_update_manifest(
    int http_status, std::string_view body);

// The download for this client: in the per-platform form the entry "windows-x86_64-nsis",
// else "windows-x86_64" (this build is installed by the NSIS installer); in the
// single-download form the top-level `url` and `signature`. Fails when there is none.
[[nodiscard]] platform::Result<UpdatePlatformEntry> choose_platform_entry(
    const UpdateManifest& manifest);

// Whether the manifest offers an update: its version strictly above the running one.
bool offers_newer_version(const UpdateManifest& manifest,
                          const config::SemanticVersion& running_version);

}  // namespace update
