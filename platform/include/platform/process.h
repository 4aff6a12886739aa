#pragma once

#include <string_view>

namespace platform {

// Writes one line to the process's error output.
void write_error_output(std::string_view text);

// Ends the process at once, without unwinding or clean-up.
[[noreturn]] void process_exit(int code);

}  // namespace platform
