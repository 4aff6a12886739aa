/*
 * Builds one JSON object per address glob, such as {"url": "tel:*"}, in a new vector that the
 * caller owns.
 */
#include "config/permission_opener_urls.h"

namespace config {

std::vector<platform::Json> opener_default_url_values() {
  std::vector<platform::Json> values;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    platform::Json value = platform::Json::object();
    value["url"] = url;
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace config
