#pragma once

#include "platform/shell.h"

namespace lib {

// The application before it is built: the six services and the system's three handlers.
platform::AppBuilder assemble_app_builder();

}  // namespace lib
