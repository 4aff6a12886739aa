/*
 * Copies what the shell needs out of the application context. A missing product name falls back to
 * the name in the metadata, and a missing version becomes an empty string.
 */
#include "config/shell_context.h"

namespace config {

platform::ShellContext to_shell_context(const AppContext& context) {
  platform::ShellContext shell;
  shell.identifier = context.config.identity.identifier;
  shell.product_name = context.config.identity.product_name.value_or(context.metadata.name);
  shell.version = context.config.identity.version.value_or("");
  for (const auto& [service, settings] : context.config.plugins) {
    shell.plugin_settings[service] = settings;
  }
  shell.default_window_icon = context.default_window_icon;
  shell.authority = context.authority;
  return shell;
}

}  // namespace config
