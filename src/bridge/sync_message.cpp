#include "bridge/sync_message.h"

#include <array>
#include <utility>

namespace bridge {
namespace {

std::optional<std::string> string_field(const platform::Json& object, std::string_view name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

SyncMessage read_sync_message(const platform::Json& jb) {
  SyncMessage message;
  if (!jb.is_object())
    return message;
  message.gbn = string_field(jb, "gbn");
  message.tit = string_field(jb, "tit");
  message.msg = string_field(jb, "msg");
  message.url = string_field(jb, "url");
  const auto enable = jb.find("enable");
  message.enable = enable != jb.end() && enable->is_boolean() && enable->get<bool>();
  return message;
}

std::optional<SyncAction> sync_action(std::string_view gbn) {
  static constexpr std::array<std::pair<std::string_view, SyncAction>, 7> actions{{
      {"noti", SyncAction::noti},
      {"open", SyncAction::open},
      {"maxi", SyncAction::maxi},
      {"mini", SyncAction::mini},
      {"quit", SyncAction::quit},
      {"close", SyncAction::close},
      {"contentprotection", SyncAction::contentprotection},
  }};
  for (const auto& [name, action] : actions) {
    if (gbn == name)
      return action;
  }
  return std::nullopt;
}

}  // namespace bridge
