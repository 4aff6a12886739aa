#pragma once

#include <string_view>

namespace update {

// Whether `text` is an RFC 3339 date-time: full date, "T", time with optional fraction of a
// second, and an offset ("Z" or +hh:mm / -hh:mm). The date must exist (no 2023-02-29, no
// month 13); a date alone or a time without offset is not one.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace update
