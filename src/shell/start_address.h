#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The web application's start page with `nc` (milliseconds since the epoch) in its query, so
// that no cache between the client and the service serves an old copy.
std::string start_address(std::uint64_t nc);

}  // namespace shell
