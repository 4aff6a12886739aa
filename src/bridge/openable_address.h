#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// The address that "open" hands to the user's default handler: the text parsed as an
// absolute URL and serialised, when its scheme is http, https, mailto or tel. None for
// everything else: a relative address, a file path, a program name, file:, javascript:, and
// text that does not parse.
std::optional<std::string> openable_address(std::string_view text);

}  // namespace bridge
