#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page_bridge.h"
#include "platform/access_authority.h"
#include "platform/app.h"
#include "platform/shell.h"

namespace platform::gtk {

// A page call that the access authority admitted, with its arguments read.
struct AdmittedPageCall {
  std::string command;
  Json arguments;
  CallOrigin origin;
  PageCall::Responder respond;  // any thread, once
};

// The shell's own page commands ("plugin:<group>|<command>") for calls that the access
// authority has admitted. The notification and URL-opener commands that pages rely on work;
// the cheap window and app queries answer; everything else is refused as not supported.
// Event-loop thread; slow work (showing a notification, opening an address) goes to the
// service's own thread through its bounded queue, and the service answers the page.
class ServiceCommands {
 public:
  ServiceCommands(std::vector<Service> services, std::string product_name, std::string version,
                  std::string identifier);

  // Whether `handle` would do more with a call of that command than refuse it as not
  // supported; asked before the call's arguments are read.
  bool supports(std::string_view command_key) const;
  void handle(App& app, AdmittedPageCall call, const Admission& admission) const;

 private:
  bool has(Service service) const;
  void notification(App& app, const std::string& command, AdmittedPageCall call) const;
  void opener(App& app, const std::string& command, AdmittedPageCall call,
              const Admission& admission) const;
  void window_query(App& app, const std::string& command, AdmittedPageCall call) const;
  void app_query(const std::string& command, AdmittedPageCall call) const;

  std::vector<Service> services_;
  std::string product_name_;
  std::string version_;
  std::string identifier_;
};

std::string refusal_not_supported(std::string_view command_key);

}  // namespace platform::gtk
