#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace update {

enum class SignatureAlgorithm {
  prehashed,  // "ED": Ed25519 over the BLAKE2b-512 hash of the file
  legacy,     // "Ed": Ed25519 over the file itself
};

// A minisign signature file, read but not yet verified.
struct MinisignSignature {
  SignatureAlgorithm algorithm;
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, 64> signature;
  std::string trusted_comment;                     // without its "trusted comment: " prefix
  std::array<unsigned char, 64> global_signature;  // over `signature` and `trusted_comment`
};

// Reads the base64 text of a whole signature file, as the update manifest carries it.
[[nodiscard]] platform::Result<MinisignSignature> read_minisign_signature(
    std::string_view file_base64);

}  // namespace update
