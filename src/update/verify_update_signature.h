#pragma once

#include <string_view>

#include "config/semantic_version.h"
#include "platform/error.h"
#include "update/minisign_public_key.h"

namespace update {

// Verifies a downloaded installer, held whole in memory, by the minisign signature that the
// update manifest gives for it (`signature_base64`, the base64 text of the signature file):
// made with `key`'s secret key (the key ids agree), over these bytes (either algorithm), its
// trusted comment authenticated by the global signature, and, when the trusted comment holds
// a field "version:...", the first such field naming `offered_version`. Reads nothing from and
// writes nothing to disk.
[[nodiscard]] platform::Result<void> verify_update_signature(
    std::string_view download, std::string_view signature_base64, const MinisignPublicKey& key,
    const config::SemanticVersion& offered_version);

}  // namespace update
