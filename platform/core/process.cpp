#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace platform {

void write_error_output(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  // Whatever went through stdio first comes first.
  std::fflush(stderr);
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t count = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return;
    written += static_cast<std::size_t>(count);
  }
}

std::vector<std::string> process_arguments() {
  // The kernel's copy of argv: NUL-terminated strings, the program path first.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(cmdline, argument, '\0'))
    arguments.push_back(argument);
  if (!arguments.empty())
    arguments.erase(arguments.begin());
  return arguments;
}

void process_exit(int code) {
  // Output already handed to stdio would otherwise be lost; nothing else is cleaned up.
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace platform
