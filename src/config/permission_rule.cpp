/*
 * Derives permission identifiers and entries from a command name; one helper spells both kinds of
 * identifier, and each entry fills the command list of its own side only.
 */
#include "config/permission_rule.h"

#include <algorithm>

namespace config {

namespace {

std::string identifier(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  id += command;
  // Starts after the prefix, so only the command's part changes; the entries' command lists keep
  // the underscores.
  std::replace(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(), '_', '-');
  return id;
}

}  // namespace

std::string allow_identifier(std::string_view command) {
  return identifier("allow-", command);
}
std::string deny_identifier(std::string_view command) {
  return identifier("deny-", command);
}

PermissionEntry allow_entry(std::string_view command) {
  PermissionEntry entry;
  entry.id = allow_identifier(command);
  entry.commands_allowed = {std::string(command)};
  return entry;
}

PermissionEntry deny_entry(std::string_view command) {
  PermissionEntry entry;
  entry.id = deny_identifier(command);
  entry.commands_denied = {std::string(command)};
  return entry;
}

}  // namespace config
