#pragma once

namespace lib {

// The process's main function. Command-line arguments and the environment change nothing.
int app_main();

}  // namespace lib
