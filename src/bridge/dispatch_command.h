#pragma once

#include "platform/page_call.h"

namespace bridge {

// The application's page-command handler: takes the calls of its own commands and answers
// them; returns false for a name that is none of them, which the shell then rejects.
bool dispatch_command(platform::PageCall& call);

}  // namespace bridge
