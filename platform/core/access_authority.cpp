#include "platform/access_authority.h"

#include <variant>

namespace platform {

namespace {

constexpr std::string_view service_key_prefix = "plugin:";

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

bool entry_matches(const ResolvedCommand& entry, const CallOrigin& origin) {
  return context_matches(entry.context, origin) &&
         (any_glob_matches(entry.webviews, origin.webview_label) ||
          any_glob_matches(entry.windows, origin.window_label));
}

// "plugin:opener|open_url" -> "opener"; an application command has no service.
std::optional<std::string_view> service_of(std::string_view command_key) {
  if (!command_key.starts_with(service_key_prefix)) {
    return std::nullopt;
  }
  command_key.remove_prefix(service_key_prefix.size());
  const auto bar = command_key.find('|');
  if (bar == std::string_view::npos) {
    return std::nullopt;
  }
  return command_key.substr(0, bar);
}

}  // namespace

std::optional<Admission> AccessAuthority::check(std::string_view command_key,
                                                const CallOrigin& origin) const {
  const auto service = service_of(command_key);
  if (!service && !grant_.has_app_manifest) {
    return Admission{};
  }

  const std::string key(command_key);
  if (const auto denied = grant_.denied.find(key); denied != grant_.denied.end()) {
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
  if (admission && service) {
    if (const auto scope = grant_.service_scopes.find(std::string(*service));
        scope != grant_.service_scopes.end()) {
      admission->scopes.push_back(scope->second);
    }
  }
  return admission;
}

}  // namespace platform
