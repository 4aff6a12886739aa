/*
 * Decides whether a page's call may run a command and which scopes go with the permission. Denied
 * entries are checked before allowed ones, and an entry counts only if it fits the caller's page
 * and labels. Each matching allowed entry can add its scope, and a service command also gets its
 * service's scope. An empty result is a refusal, while an Admission without scopes is still a
 * permission.
 */
#include "platform/access_authority.h"

#include <variant>

namespace platform {

namespace {

constexpr std::string_view service_key_prefix = "plugin:";

// A remote context fits only remote pages whose address passes its pattern, and a missing pattern
// fits none. Any other context fits only local pages, so a local grant never serves a remote page.
bool context_matches(const PageContext& context, const CallOrigin& origin) {
  if (const auto* remote = std::get_if<RemotePages>(&context)) {
    return origin.page_source == PageSource::remote && remote->pattern &&
           remote->pattern->test(origin.page_url);
  }
  return origin.page_source == PageSource::local;
}

bool any_glob_matches(const std::vector<GlobPattern>& globs, std::string_view label) {
  for (const GlobPattern& glob : globs) {
    if (glob.matches(label)) {
      return true;
    }
  }
  return false;
}

// Either label is enough, but the page context must fit in both cases.
bool entry_matches(const ResolvedCommand& entry, const CallOrigin& origin) {
  return context_matches(entry.context, origin) &&
         (any_glob_matches(entry.webviews, origin.webview_label) ||
          any_glob_matches(entry.windows, origin.window_label));
}

// Every "plugin:" key is a service's, even one without a command part: the shell routes such
// keys to the services, so they must never pass as unchecked application commands.
bool is_service_key(std::string_view command_key) {
  return command_key.starts_with(service_key_prefix);
}

// "plugin:opener|open_url" -> "opener".
std::string_view service_of(std::string_view command_key) {
  // The key must have passed is_service_key, since removing a prefix longer than the text is
  // undefined.
  command_key.remove_prefix(service_key_prefix.size());
  // Without a '|' find gives npos and substr keeps the whole rest: "plugin:opener" also gives
  // "opener".
  return command_key.substr(0, command_key.find('|'));
}

}  // namespace

std::optional<Admission> AccessAuthority::check(std::string_view command_key,
                                                const CallOrigin& origin) const {
  const bool service_command = is_service_key(command_key);
  if (!service_command && !grant_.has_app_manifest) {
    return Admission{};
  }

  const std::string key(command_key);
  if (const auto denied = grant_.denied.find(key); denied != grant_.denied.end()) {
    // Being listed as denied is not enough: a denial made for other windows or pages leaves this
    // caller to the allowed entries.
    for (const ResolvedCommand& entry : denied->second) {
      if (entry_matches(entry, origin)) {
        return std::nullopt;
      }
    }
  }

  const auto allowed = grant_.allowed.find(key);
  if (allowed == grant_.allowed.end()) {
    return std::nullopt;
  }
  std::optional<Admission> admission;
  for (const ResolvedCommand& entry : allowed->second) {
    if (!entry_matches(entry, origin)) {
      continue;
    }
    // The first match grants the call; the loop goes on because later matches may add scopes.
    if (!admission) {
      admission.emplace();
    }
    if (entry.scope_id) {
      if (const auto scope = grant_.command_scopes.find(*entry.scope_id);
          scope != grant_.command_scopes.end()) {
        admission->scopes.push_back(scope->second);
      }
    }
  }
  if (admission && service_command) {
    if (const auto scope = grant_.service_scopes.find(std::string(service_of(command_key)));
        scope != grant_.service_scopes.end()) {
      admission->scopes.push_back(scope->second);
    }
  }
  return admission;
}

}  // namespace platform
