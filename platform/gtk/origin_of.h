#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::gtk {

// The scheme, host and port of an absolute address ("https://host:443"), with the scheme and
// host in lower case and the scheme's default port made explicit; none for an address that
// has no host (about:blank, data:) or does not parse.
std::optional<std::string> origin_of(std::string_view address);

}  // namespace platform::gtk
