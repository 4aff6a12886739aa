#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace config {

// The catalogue in compact form: what each manifest covers, from which its entries follow by
// the allow/deny rule.
struct ManifestDescription {
  std::string_view name;
  std::vector<std::string_view> commands;
  // Commands whose allow entries open the default set, in its stored order; none: the
  // manifest has no default set.
  std::optional<std::vector<std::string_view>> default_set_commands;
  // Further members of the default set, named as they stand (other manifests' sets, or
  // entries that no command yields).
  std::vector<std::string_view> default_set_references;
};

// The manifests in the order they are built (their key order).
const std::vector<ManifestDescription>& permission_catalog_description();

// Reports the shell's own version: the one command whose name is ours to choose.
inline constexpr std::string_view shell_version_command = "toolkit_version";

// The opener's only entry that comes from no command: the addresses it may open.
inline constexpr std::string_view opener_default_urls_id = "allow-default-urls";

}  // namespace config
