#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace bridge {

// What a page passes to `sync` as `jb`. Only a JSON object has fields, and each field counts
// only with its own JSON type: anything else reads as absent.
struct SyncMessage {
  std::optional<std::string> gbn;  // names the action
  std::optional<std::string> tit;  // "noti": the title
  std::optional<std::string> msg;  // "noti": the body
  std::optional<std::string> url;  // "open": the address
  bool enable = false;             // "contentprotection": the JSON value true, nothing else
};

SyncMessage read_sync_message(const platform::Json& jb);

// The values of `gbn` that `sync` acts on.
enum class SyncAction { noti, open, maxi, mini, quit, close, contentprotection };

// Matched byte for byte: another letter case or a blank around the name is no action.
std::optional<SyncAction> sync_action(std::string_view gbn);

}  // namespace bridge
