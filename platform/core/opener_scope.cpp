#include "platform/opener_scope.h"

#include <optional>

#include "platform/glob_pattern.h"

namespace platform {

namespace {

// A value that is not an object with a string "url" (or whose glob does not compile) says
// nothing about addresses.
bool value_matches(const Json& value, std::string_view url) {
  if (!value.is_object()) {
    return false;
  }
  const auto found = value.find("url");
  if (found == value.end() || !found->is_string()) {
    return false;
  }
  const auto glob = GlobPattern::compile(found->get_ref<const std::string&>());
  return glob && glob->matches(url);
}

}  // namespace

bool opener_scope_admits(const std::vector<Scope>& scopes, std::string_view url) {
  bool allowed = false;
  for (const Scope& scope : scopes) {
    for (const Json& value : scope.denied) {
      if (value_matches(value, url)) {
        return false;
      }
    }
    for (const Json& value : scope.allowed) {
      allowed = allowed || value_matches(value, url);
    }
  }
  return allowed;
}

}  // namespace platform
