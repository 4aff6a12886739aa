#include "bridge/dispatch_command.h"

namespace bridge {

// No command is handled yet, so the shell rejects every call as not found.
bool dispatch_command(platform::PageCall& /*call*/) {
  return false;
}

}  // namespace bridge
