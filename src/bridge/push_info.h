#pragma once

#include "platform/page_call.h"

namespace bridge {

// Page command `push_info`: answers at once, on the calling thread, with
// {"platform":"windows","token":<the device's push token>}; the page's arguments are
// ignored. The token is empty when the settings store cannot be opened. The first call may
// make and save the token, so the calling thread waits for that file write.
void push_info(platform::PageCall call);

}  // namespace bridge
