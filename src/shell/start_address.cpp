/*
 * Appends the number to APP_URL as its query, so 5 adds "?nc=5"; APP_URL must therefore carry no
 * query of its own.
 */
#include "shell/start_address.h"

#include "config/service_urls.h"

namespace shell {

std::string start_address(std::uint64_t nc) {
  std::string address(config::APP_URL);
  address += "?nc=";
  address += std::to_string(nc);
  return address;
}

}  // namespace shell
