#pragma once

#include <array>
#include <string_view>

#include "platform/error.h"

namespace update {

// A minisign public key: the Ed25519 key and the key id that signatures made with its secret
// key carry.
struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, 32> key;
};

// Reads the base64 text of a minisign public-key file (an "untrusted comment: " line, then
// the key line), as the updater settings hold it.
[[nodiscard]] platform::Result<MinisignPublicKey> read_minisign_public_key(
    std::string_view file_base64);

}  // namespace update
