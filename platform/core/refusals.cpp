/*
 * Composes the refusal messages for commands, inserting command and argument names unchanged.
 */
#include "platform/refusals.h"

namespace platform {

namespace {

// The outcome must bring its own leading space: "save" and " not found" give "Command save not
// found".
std::string command_text(std::string_view command, std::string_view outcome) {
  std::string text = "Command ";
  text += command;
  text += outcome;
  return text;
}

}  // namespace

std::string refusal_not_allowed(std::string_view command) {
  return command_text(command, " not allowed by ACL");
}

std::string refusal_not_found(std::string_view command) {
  return command_text(command, " not found");
}

std::string refusal_missing_argument(std::string_view command, std::string_view argument) {
  // For command "save" and argument "path" this gives: invalid args `path` for command `save`:
  // command save missing required key path.
  std::string text = "invalid args `";
  text.append(argument).append("` for command `").append(command).append("`: command ");
  text.append(command).append(" missing required key ").append(argument);
  return text;
}

std::string refusal_unanswered(std::string_view command) {
  return command_text(command, " ended without an answer");
}

}  // namespace platform
