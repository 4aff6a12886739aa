#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace update {

// The first `count` lines of a minisign key or signature file, each without its line end
// ("\n" or "\r\n"); fewer when the text has fewer. What follows them is not read, as minisign
// itself does not read it.
std::vector<std::string_view> minisign_file_lines(std::string_view text, std::size_t count);

inline constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

}  // namespace update
