#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes one line to the process's error output.
void write_error_output(std::string_view text);

// The process's own command-line arguments, those after the program path.
std::vector<std::string> process_arguments();

// Ends the process at once, without unwinding or clean-up.
[[noreturn]] void process_exit(int code);

}  // namespace platform
