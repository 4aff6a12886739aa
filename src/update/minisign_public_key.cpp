#include "update/minisign_public_key.h"

#include <cstring>
#include <string>

#include "update/base64_decode.h"
#include "update/minisign_file_lines.h"

namespace update {

namespace {

// The key line decodes to the algorithm "Ed", the key id and the key.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;

}  // namespace

platform::Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_base64) {
  auto file = decode_base64(file_base64);
  if (!file)
    return platform::fail("the update public key is not base64");
  auto lines = minisign_file_lines(*file, 2);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedCommentPrefix))
    return platform::fail("the update public key is not a minisign public-key file");
  auto key_line = decode_base64(lines[1]);
  if (!key_line || key_line->size() != kKeyLineBytes || !key_line->starts_with("Ed"))
    return platform::fail("the update public key is not a minisign Ed25519 key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), key_line->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), key_line->data() + 2 + key.key_id.size(), key.key.size());
  return key;
}

}  // namespace update
