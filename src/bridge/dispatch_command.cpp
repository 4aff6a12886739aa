#include "bridge/dispatch_command.h"

#include <utility>

#include "bridge/push_info.h"
#include "bridge/sync_command.h"

namespace bridge {

bool dispatch_command(platform::PageCall& call) {
  // std::string's comparison is byte for byte: no case folding, no trimming.
  if (call.command() == "push_info") {
    push_info(std::move(call));
    return true;
  }
  if (call.command() == "sync") {
    start_sync(std::move(call));
    return true;
  }
  return false;
}

}  // namespace bridge
