#pragma once

#include <string>
#include <string_view>

namespace platform {

// The texts that a page's rejected promise carries when the shell refuses a call.

// The access authority did not admit the call: "Command <name> not allowed by ACL".
std::string refusal_not_allowed(std::string_view command);
// Admitted, but no handler took it: "Command <name> not found".
std::string refusal_not_found(std::string_view command);
// A required argument that the page did not pass, naming both the argument and the command.
std::string refusal_missing_argument(std::string_view command, std::string_view argument);
// A handler took the call and let it go without answering.
std::string refusal_unanswered(std::string_view command);

}  // namespace platform
