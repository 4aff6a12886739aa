#pragma once

#include <string>
#include <string_view>

namespace update {

enum class Quoting { when_needed, always };

// `argument` written so that a Windows program's command-line parser (CommandLineToArgvW and
// the C runtime's) reads it back as exactly one argument: in double quotes when it is empty or
// holds a blank, a tab, a line break or a quote (or always, if asked), with each quote escaped
// by a backslash and the backslashes before a quote, or before the closing quote, doubled.
std::string quote_windows_argument(std::string_view argument,
                                   Quoting quoting = Quoting::when_needed);

}  // namespace update
