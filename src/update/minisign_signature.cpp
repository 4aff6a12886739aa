#include "update/minisign_signature.h"

#include <cstring>

#include "update/base64_decode.h"
#include "update/minisign_file_lines.h"

namespace update {

namespace {

// The signature line decodes to the algorithm, the key id and the signature.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;

platform::Error unreadable(std::string_view why) {
  return platform::Error{"the update signature " + std::string(why)};
}

}  // namespace

platform::Result<MinisignSignature> read_minisign_signature(std::string_view file_base64) {
  auto file = decode_base64(file_base64);
  if (!file)
    return std::unexpected(unreadable("is not base64"));
  auto lines = minisign_file_lines(*file, 4);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedCommentPrefix) ||
      !lines[2].starts_with(kTrustedCommentPrefix)) {
    return std::unexpected(unreadable("is not a minisign signature file"));
  }

  auto signature_line = decode_base64(lines[1]);
  if (!signature_line || signature_line->size() != kSignatureLineBytes)
    return std::unexpected(unreadable("has no readable signature line"));
  MinisignSignature signature;
  if (signature_line->starts_with("ED"))
    signature.algorithm = SignatureAlgorithm::prehashed;
  else if (signature_line->starts_with("Ed"))
    signature.algorithm = SignatureAlgorithm::legacy;
  else
    return std::unexpected(unreadable("uses an algorithm other than Ed25519"));
  std::memcpy(signature.key_id.data(), signature_line->data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), signature_line->data() + 2 + signature.key_id.size(),
              signature.signature.size());

  signature.trusted_comment = lines[2].substr(kTrustedCommentPrefix.size());

  auto global_line = decode_base64(lines[3]);
  if (!global_line || global_line->size() != signature.global_signature.size())
    return std::unexpected(unreadable("has no readable global signature"));
  std::memcpy(signature.global_signature.data(), global_line->data(),
              signature.global_signature.size());
  return signature;
}

}  // namespace update
