#pragma once

#include <string>
#include <string_view>

namespace config {

// The application's reverse-domain identifier, which names its per-user data folder: the
// labels of the host's domain (the host without its first label) in reverse order, then
// "desktop". "www.velmor.example" gives "example.velmor.desktop".
std::string identifier_for_host(std::string_view host);

}  // namespace config
