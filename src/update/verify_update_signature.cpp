#include "update/verify_update_signature.h"

#include <sodium.h>

#include <array>
#include <string>

#include "update/minisign_signature.h"
#include "update/offered_version.h"

namespace update {

namespace {

platform::Error refused(std::string_view why) {
  return platform::Error{"the update's signature is refused: " + std::string(why)};
}

const unsigned char* bytes_of(std::string_view text) {
  // libsodium reads nothing of an empty message, but is handed a real address all the same.
  static constexpr unsigned char kNothing = 0;
  return text.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(text.data());
}

bool ed25519_verifies(const std::array<unsigned char, 64>& signature, std::string_view message,
                      const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), bytes_of(message), message.size(),
                                     key.key.data()) == 0;
}

bool signature_verifies(const MinisignSignature& signature, std::string_view download,
                        const MinisignPublicKey& key) {
  if (signature.algorithm == SignatureAlgorithm::legacy)
    return ed25519_verifies(signature.signature, download, key);
  // One pass of BLAKE2b straight over the buffer: no copy, and the hash is all that Ed25519
  // then has to read.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, hash.size());
  crypto_generichash_update(&state, bytes_of(download), download.size());
  crypto_generichash_final(&state, hash.data(), hash.size());
  return ed25519_verifies(signature.signature,
                          std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()),
                          key);
}

// The trusted comment's fields are separated by tabs; only the first "version:" field counts.
platform::Result<void> check_trusted_version(std::string_view comment,
                                             const config::SemanticVersion& offered_version) {
  while (true) {
    auto tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    if (field.starts_with("version:")) {
      std::string_view named = field.substr(8);
      auto version = parse_offered_version(named);
      bool same =
          version ? *version == offered_version : named == config::to_string(offered_version);
      if (!same) {
        return std::unexpected(refused("it was made for version \"" + std::string(named) +
                                       "\", not " + config::to_string(offered_version)));
      }
      return {};
    }
    if (tab == std::string_view::npos)
      return {};
    comment.remove_prefix(tab + 1);
  }
}

}  // namespace

platform::Result<void> verify_update_signature(std::string_view download,
                                               std::string_view signature_base64,
                                               const MinisignPublicKey& key,
                                               const config::SemanticVersion& offered_version) {
  if (sodium_init() < 0)
    return platform::fail("libsodium could not be initialised");
  auto signature = read_minisign_signature(signature_base64);
  if (!signature)
    return std::unexpected(signature.error());
  if (signature->key_id != key.key_id)
    return std::unexpected(refused("it was made with another key"));
  if (!signature_verifies(*signature, download, key))
    return std::unexpected(refused("it does not verify over the download"));

  std::string signed_comment(reinterpret_cast<const char*>(signature->signature.data()),
                             signature->signature.size());
  signed_comment += signature->trusted_comment;
  if (!ed25519_verifies(signature->global_signature, signed_comment, key))
    return std::unexpected(refused("its trusted comment does not verify"));

  return check_trusted_version(signature->trusted_comment, offered_version);
}

}  // namespace update
