#pragma once

#include <string_view>
#include <vector>

#include "platform/scope.h"

namespace platform {

// Whether the URL opener may open the address under the scopes that the call was admitted
// with. Each scope value is an object {"url": glob}; a glob of the denied values that matches
// refuses, otherwise one of the allowed values must match the whole address ("mailto:*"
// admits every mailto: address). No scope, or no allowed value, admits nothing.
bool opener_scope_admits(const std::vector<Scope>& scopes, std::string_view url);

}  // namespace platform
