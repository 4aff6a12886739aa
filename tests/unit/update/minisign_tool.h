#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace update_test {

// Runs the real minisign with `arguments` (no shell between), stdin from /dev/null so that it
// can never wait for a password, and ended by `timeout` after 60 s; true when it succeeded.
bool run_minisign(const std::vector<std::string>& arguments);

// A key pair made by minisign in `folder` without a password.
struct MinisignKeyPair {
  std::filesystem::path public_key;
  std::filesystem::path secret_key;
};
MinisignKeyPair make_minisign_key_pair(const std::filesystem::path& folder,
                                       const std::string& name);

enum class SignatureFormat { prehashed, legacy };

// The signature file's text for `file`, made with `secret_key`; minisign's own trusted comment
// when `trusted_comment` is empty.
std::string minisign_sign(const std::filesystem::path& secret_key,
                          const std::filesystem::path& file, SignatureFormat format,
                          const std::string& trusted_comment = "");

// Standard base64 with padding, as the update manifest and the updater settings carry files.
std::string encode_base64(const std::string& bytes);

}  // namespace update_test
