#pragma once

#include <string>
#include <vector>

#include "page_bridge.h"
#include "platform/access_authority.h"
#include "platform/app.h"
#include "platform/shell.h"

namespace platform::gtk {

// The shell's own page commands ("plugin:<group>|<command>") for calls that the access
// authority has admitted. The notification and URL-opener commands that pages rely on work;
// the cheap window and app queries answer; everything else is refused as not supported.
// Event-loop thread; slow work (showing a notification, opening an address) goes to the
// runtime.
class ServiceCommands {
 public:
  ServiceCommands(std::vector<Service> services, std::string product_name, std::string version,
                  std::string identifier);

  void handle(App& app, IncomingPageCall call, const Admission& admission) const;

 private:
  bool has(Service service) const;
  void notification(App& app, const std::string& command, IncomingPageCall call) const;
  void opener(App& app, const std::string& command, IncomingPageCall call,
              const Admission& admission) const;
  void window_query(App& app, const std::string& command, IncomingPageCall call) const;
  void app_query(const std::string& command, IncomingPageCall call) const;

  std::vector<Service> services_;
  std::string product_name_;
  std::string version_;
  std::string identifier_;
};

std::string refusal_not_supported(std::string_view command_key);

}  // namespace platform::gtk
