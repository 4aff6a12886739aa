#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The origin of an absolute address of the web, as the WHATWG URL Standard serialises it:
// "scheme://host[:port]", scheme and host canonical, the scheme's default port left out.
// None for every scheme but http, https, ws, wss and ftp (about:, data:, file:, ...) and for
// an address that does not parse.
std::optional<std::string> url_origin(std::string_view address);

}  // namespace platform
