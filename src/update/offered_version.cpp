/*
 * Strips leading "v" characters, then leaves all further checking to the semantic version parser.
 */
#include "update/offered_version.h"

namespace update {

platform::Result<config::SemanticVersion> parse_offered_version(std::string_view text) {
  while (!text.empty() && text.front() == 'v')
    text.remove_prefix(1);
  return config::parse_semantic_version(text);
}

}  // namespace update
