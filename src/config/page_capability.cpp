/*
 * Turns a fixed table of granted commands into the record that page calls are judged by.
 * build_page_capability compiles the address pattern and the window glob, then walks the table and
 * stores one entry per command under the key that command_key forms, and last adds the opener's
 * addresses. The catalogue's default sets are not consulted, so a change to them reaches the grant
 * only when the table is changed as well.
 */
#include "config/page_capability.h"

#include <vector>

#include "config/permission_catalog_description.h"
#include "config/permission_opener_urls.h"
#include "platform/glob_pattern.h"
#include "platform/page_context.h"

namespace config {

namespace {

// One row of the table. It holds views, not copies, so the names must be literals or constants
// that live as long as the program.
struct GrantedGroup {
  std::string_view group;  // empty: the application's own, bare-named commands
  std::vector<std::string_view> commands;
};

// The commands that the default sets of "core" (its nine groups), "notification" and
// "opener", and the application's allow-push-info and allow-sync, allow: resolved here so
// that nothing is looked up in the catalogue at run time. In key order.
const std::vector<GrantedGroup>& granted_groups() {
  // Built on the first call and shared by reference afterwards. The same command name may stand in
  // several rows, as "new" does under image, menu and tray, because the group becomes part of the
  // key.
  static const std::vector<GrantedGroup> groups = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", shell_version_command, "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "remove_listener",
        "request_permission", "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
      {"", {"push_info", "sync"}},
  };
  return groups;
}

// Gives the text a command is filed under: group "app" with "version" becomes
// "plugin:app|version", while "sync" in the unnamed group stays "sync". A key spelled differently
// from the one used at lookup would leave the command ungranted.
std::string command_key(std::string_view group, std::string_view command) {
  if (group.empty())
    return std::string(command);
  std::string key = "plugin:";
  key.append(group).append("|").append(command);
  return key;
}

}  // namespace

platform::Result<PageCapability> build_page_capability(std::string_view remote_url_pattern) {
  // One compiled pattern and one window glob serve every entry; they are read-only.
  auto pages = platform::url_pattern_parse(remote_url_pattern);
  if (!pages)
    return std::unexpected(pages.error());
  auto window = platform::glob_compile(granted_window_label);
  if (!window)
    return std::unexpected(window.error());

  // Filling starts only after both texts have compiled, so a failure returns an error and never a
  // partly filled capability.
  PageCapability capability;
  for (const GrantedGroup& group : granted_groups()) {
    for (std::string_view command : group.commands) {
      std::vector<ResolvedCommand> entries;
      // The pattern and the glob are passed without a move, since the next command needs them
      // again.
      entries.push_back(ResolvedCommand{*pages, {*window}, {}, std::nullopt});
      // Each key ends up with a list of exactly one entry; a command listed twice in a row of the
      // table would replace its entry, not add a second.
      capability.allowed.insert_or_assign(command_key(group.group, command), std::move(entries));
    }
  }
  // Filed under the bare service name, not under a "plugin:opener|" command key. The values come
  // from the function that also fills the catalogue's opener entry, which keeps the two lists
  // equal.
  capability.service_scopes.insert_or_assign("opener",
                                             platform::Scope{opener_default_url_values(), {}});
  capability.has_app_manifest = true;
  return capability;
}

}  // namespace config
