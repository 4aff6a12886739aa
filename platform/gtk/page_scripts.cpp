#include "page_scripts.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "page_bridge.h"
#include "platform/json.h"

namespace embedded {
extern const std::span<const std::uint8_t> shell_page_object_script;
extern const std::span<const std::uint8_t> shell_bridge_relay_script;
extern const std::span<const std::uint8_t> url_opener_page_script;
extern const std::span<const std::uint8_t> notification_page_script;
}  // namespace embedded

namespace platform::gtk {
namespace {

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<std::string> shell_page_scripts(const std::vector<Service>& services) {
  auto has = [&](Service service) {
    return std::ranges::find(services, service) != services.end();
  };
  std::vector<std::string> scripts{std::string(text_of(embedded::shell_page_object_script))};
  if (has(Service::url_opener)) {
    scripts.emplace_back(text_of(embedded::url_opener_page_script));
  }
  if (has(Service::notifications)) {
    scripts.emplace_back(text_of(embedded::notification_page_script));
  }
  // The shell-commands service brings no page script: opening links is the URL opener's job,
  // and the shell's own open command is not granted to pages.
  return scripts;
}

std::string bridge_relay_script() {
  // The relay refuses oversized calls with the native side's own bound and text.
  const Json limits{{"maxLength", max_page_call_bytes}, {"tooLarge", refusal_too_large()}};
  return "const BRIDGE_LIMITS = Object.freeze(" + limits.dump() + ");\n" +
         std::string(text_of(embedded::shell_bridge_relay_script));
}

}  // namespace platform::gtk
