#pragma once

#include "platform/page_call.h"

namespace bridge {

// Page command `sync`: starts a task of its own on the application's runtime, which performs
// at most one action of the page's message `jb` and then answers the call with JSON null,
// whatever the action did. Returns before the task runs. A call without `jb` is rejected
// with the shell's argument error.
void start_sync(platform::PageCall call);

}  // namespace bridge
