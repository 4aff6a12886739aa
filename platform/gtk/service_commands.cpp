/*
 * Answers page commands of the notification, opener, window and app groups. A call's key is split
 * into group and command; supports and handle both route on that pair, and a group tied to a
 * service counts only when the application has that service. handle moves the call into one group
 * method, where its responder is used once: directly, through reject or answer, or by moving it
 * into a service's completion callback. Command names are spelled both in supports and in the
 * group methods, so the two must change together.
 */
#include "service_commands.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/opener_scope.h"
#include "platform/refusals.h"

namespace platform::gtk {
namespace {

// Owns its strings, because handle moves the call, and the key inside it, while still passing the
// command by reference.
struct CommandKey {
  std::string group;
  std::string command;
};

// "plugin:window|inner_size" gives group "window" and command "inner_size". The prefix is cut by
// length without being compared, so the key must start with "plugin:".
CommandKey split(std::string_view key) {
  key.remove_prefix(std::string_view("plugin:").size());
  auto bar = key.find('|');
  // Without a bar the whole rest is the group, and the empty command matches no command name, so
  // such a key ends up refused.
  if (bar == std::string_view::npos)
    return {std::string(key), ""};
  return {std::string(key.substr(0, bar)), std::string(key.substr(bar + 1))};
}

// A non-object, an absent field and a value that is not a string all give nothing, so callers
// treat a wrong type just like a missing field.
std::optional<std::string> string_field(const Json& object, const char* name) {
  if (!object.is_object())
    return std::nullopt;
  auto found = object.find(name);
  if (found == object.end() || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

void reject(AdmittedPageCall& call, std::string message) {
  call.respond(std::unexpected(std::move(message)));
}

Json size_json(PhysicalSize size) {
  return Json{{"width", size.width}, {"height", size.height}};
}

// Turns a query result into the page's answer: an error becomes its message text, and to_json runs
// only on a value.
template <typename T, typename ToJson>
void answer(AdmittedPageCall& call, Result<T> result, ToJson to_json) {
  if (!result) {
    reject(call, result.error().message);
    return;
  }
  call.respond(to_json(*result));
}

// What a service's `done` answers the page with: null, or the service's error text.
std::move_only_function<void(Result<void>)> answer_with_null(AdmittedPageCall& call) {
  // Takes the responder out of the call, which can't be answered through it afterwards. The
  // callback owns it, so it stays usable after the call is destroyed.
  return [respond = std::move(call.respond)](Result<void> outcome) mutable {
    respond(outcome ? std::expected<Json, std::string>(nullptr)
                    : std::unexpected(std::move(outcome.error().message)));
  };
}

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

// Quotes the whole key as it came, such as "Command plugin:window|close is not supported on this
// platform".
std::string refusal_not_supported(std::string_view command_key) {
  return "Command " + std::string(command_key) + " is not supported on this platform";
}

ServiceCommands::ServiceCommands(std::vector<Service> services, std::string product_name,
                                 std::string version, std::string identifier)
    : services_(std::move(services)),
      product_name_(std::move(product_name)),
      version_(std::move(version)),
      identifier_(std::move(identifier)) {}

bool ServiceCommands::has(Service service) const {
  return std::ranges::find(services_, service) != services_.end();
}

// Depends on the configured services: "plugin:opener|open_url" is supported only with the URL
// opener. A group whose service is absent matches no later test and reaches the final false.
bool ServiceCommands::supports(std::string_view command_key) const {
  auto [group, command] = split(command_key);
  if (group == "notification" && has(Service::notifications)) {
    return is_one_of(command, {"is_permission_granted", "request_permission", "permission_state",
                               "notify", "show"});
  }
  if (group == "opener" && has(Service::url_opener))
    return command == "open_url";
  if (group == "window") {
    return is_one_of(command,
                     {"inner_size", "outer_size", "outer_position", "scale_factor", "is_maximized",
                      "is_minimized", "is_fullscreen", "is_visible", "is_always_on_top"});
  }
  if (group == "app")
    return is_one_of(command, {"name", "version", "identifier"});
  return false;
}

void ServiceCommands::handle(App& app, AdmittedPageCall call, const Admission& admission) const {
  auto [group, command] = split(call.command);
  if (group == "notification" && has(Service::notifications)) {
    notification(app, command, std::move(call));
  } else if (group == "opener" && has(Service::url_opener)) {
    opener(app, command, std::move(call), admission);
  } else if (group == "window") {
    window_query(app, command, std::move(call));
  } else if (group == "app") {
    app_query(command, std::move(call));
  } else {
    // The call is moved only inside the branches above, so its key and responder are still intact
    // here.
    reject(call, refusal_not_supported(call.command));
  }
}

void ServiceCommands::notification(App& app, const std::string& command,
                                   AdmittedPageCall call) const {
  // Desktop notifications need no permission of the user on this desktop.
  if (command == "is_permission_granted") {
    call.respond(Json(true));
  } else if (command == "request_permission" || command == "permission_state") {
    call.respond(Json("granted"));
  } else if (command == "notify" || command == "show") {
    const Json& arguments = call.arguments;
    // Accepts both {"options": {"title": "Hi"}} and {"title": "Hi"}. When "options" is present but
    // not an object, no field is found in it and the outer fields are not consulted.
    const Json& options =
        arguments.is_object() && arguments.contains("options") ? arguments["options"] : arguments;
    // The product name replaces only a missing or non-string title; an empty string from the page
    // is kept.
    std::string title = string_field(options, "title").value_or(product_name_);
    std::string body = string_field(options, "body").value_or("");
    // The service answers from its own thread, or at once when it cannot take the request;
    // nothing here waits for the daemon.
    app.notifications().show(std::move(title), std::move(body), answer_with_null(call));
  } else {
    reject(call, refusal_not_supported(call.command));
  }
}

void ServiceCommands::opener(App& app, const std::string& command, AdmittedPageCall call,
                             const Admission& admission) const {
  if (command != "open_url") {
    reject(call, refusal_not_supported(call.command));
    return;
  }
  auto url = string_field(call.arguments, "url");
  if (!url) {
    reject(call, refusal_missing_argument(call.command, "url"));
    return;
  }
  // Must come before the opener is called: admission to the command alone does not cover the
  // address. The string checked here is the same one handed on below.
  if (!opener_scope_admits(admission.scopes, *url)) {
    reject(call, "Not allowed to open url " + *url);
    return;
  }
  // Handed to the opener's own thread, which answers.
  app.url_opener().open_external(std::move(*url), answer_with_null(call));
}

void ServiceCommands::window_query(App& app, const std::string& command,
                                   AdmittedPageCall call) const {
  // The page may ask about another window by label; without a string label the query is about the
  // window the call came from.
  std::string label = string_field(call.arguments, "label").value_or(call.origin.window_label);
  auto window = app.window_get(label);
  // The lookup precedes the command test, so an unknown label is reported even when the command is
  // unsupported too.
  if (!window) {
    reject(call, "window not found");
    return;
  }
  auto boolean = [](bool value) { return Json(value); };
  if (command == "inner_size") {
    // Each getter returns a Result, so a window that cannot give its value rejects the call with
    // its own error text.
    answer(call, window->inner_size(), size_json);
  } else if (command == "outer_size") {
    answer(call, window->outer_size(), size_json);
  } else if (command == "outer_position") {
    answer(call, window->outer_position(), [](PhysicalPosition p) {
      return Json{{"x", p.x}, {"y", p.y}};
    });
  } else if (command == "scale_factor") {
    answer(call, window->scale_factor(), [](double scale) { return Json(scale); });
  } else if (command == "is_maximized") {
    answer(call, window->is_maximized(), boolean);
  } else if (command == "is_minimized") {
    answer(call, window->is_minimized(), boolean);
  } else if (command == "is_fullscreen") {
    answer(call, window->is_fullscreen(), boolean);
  } else if (command == "is_visible") {
    answer(call, window->is_visible(), boolean);
  } else if (command == "is_always_on_top") {
    answer(call, window->is_always_on_top(), boolean);
  } else {
    reject(call, refusal_not_supported(call.command));
  }
}

// Needs no App, since it answers from the strings given to the constructor.
void ServiceCommands::app_query(const std::string& command, AdmittedPageCall call) const {
  if (command == "name") {
    call.respond(Json(product_name_));
  } else if (command == "version") {
    call.respond(Json(version_));
  } else if (command == "identifier") {
    call.respond(Json(identifier_));
  } else {
    reject(call, refusal_not_supported(call.command));
  }
}

}  // namespace platform::gtk
