#pragma once

#include "config/app_context.h"
#include "config/builtin_assets.h"
#include "platform/error.h"

namespace config {

// Builds the whole record from values fixed in the program. Fails only when one of the fixed
// texts it parses does not parse, which a correct build never sees.
[[nodiscard]] platform::Result<AppContext> build_app_context(BuiltinAssets assets);

// The body of the context thread: the record, or the failure that stopped it.
[[nodiscard]] platform::Result<AppContext> context_thread_main(BuiltinAssets assets);

}  // namespace config
