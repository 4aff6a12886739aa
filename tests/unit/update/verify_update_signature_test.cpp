/*
 * Signs an installer with the real minisign, alters signature, key or download in one respect at a
 * time, and checks whether verification accepts it and with which error it refuses. Helpers take
 * signature files apart into lines, change the decoded bytes and put them together again, so that
 * an altered file stays well formed apart from the intended change. Key files get the same
 * treatment, and a last test ties the key built into the client to its secret half.
 */
#include "update/verify_update_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform_core/temporary_folder.h"
#include "config/updater_settings.h"
#include "minisign_tool.h"
#include "update/base64_decode.h"
#include "update/minisign_public_key.h"

namespace {

using platform_core_test::read_text;
using platform_core_test::TemporaryFolder;
using platform_core_test::write_text;
using update::MinisignPublicKey;
using update::read_minisign_public_key;
using update::verify_update_signature;
using update_test::encode_base64;
using update_test::make_minisign_key_pair;
using update_test::minisign_sign;
using update_test::SignatureFormat;

// Offered unless a row names another version; most signed comments below carry 0.1.3 to match it.
const config::SemanticVersion kOffered{
    .major = 0, .minor = 1, .patch = 3, .pre_release = {}, .build = {}};

MinisignPublicKey public_key_of(const update_test::MinisignKeyPair& pair) {
  auto key = read_minisign_public_key(encode_base64(read_text(pair.public_key).value_or("")));
  // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
  // an empty key is returned. The error text is evaluated only on failure.
  EXPECT_TRUE(key.has_value()) << key.error().message;
  return key.value_or(MinisignPublicKey{});
}

// A final line end adds no empty line: "a\nb\n" and "a\nb" both give {"a", "b"}. Empty lines in
// the middle are kept, and a carriage return would stay part of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Puts the line end after the last line too, so a file that ended with a newline survives
// `lines_of` and `joined` unchanged.
std::string joined(const std::vector<std::string>& lines, const std::string& line_end = "\n") {
  std::string text;
  for (const std::string& line : lines)
    text += line + line_end;
  return text;
}

// The signature file with the bytes of its signature line (algorithm, key id, signature)
// changed by `change`, encoded again.
template <typename Change>
std::string with_signature_line(const std::string& file, Change change) {
  auto lines = lines_of(file);
  auto bytes = update::decode_base64(lines.at(1));
  EXPECT_TRUE(bytes.has_value());
  std::string changed = bytes.value_or("");
  change(changed);
  lines.at(1) = encode_base64(changed);
  return joined(lines);
}

// An installer of a few hundred KiB, so that hashing covers more than one block of everything.
std::string installer_bytes() {
  std::string bytes = "MZ";
  // Fills up to 307,200 bytes with a fixed pattern: 7, 138, 18 and so on. It repeats only every
  // 251 bytes, a prime, so blocks whose size is a power of two do not all look alike. Being the
  // same on each call, it needs no stored file.
  for (std::size_t index = 0; bytes.size() < 300 * 1024; ++index)
    bytes += static_cast<char>((index * 131 + 7) % 251);
  return bytes;
}

TEST(VerifyUpdateSignature, AcceptsOnlyTheRightKeyBytesAndVersion) {
  TemporaryFolder folder;
  auto ours = make_minisign_key_pair(folder.path(), "ours");
  auto theirs = make_minisign_key_pair(folder.path(), "theirs");
  const MinisignPublicKey key = public_key_of(ours);

  const std::string installer = installer_bytes();
  const auto installer_file = folder.path() / "velmor-setup.exe";
  write_text(installer_file, installer);
  // Signs the one file on disk each time; only the comment and the format vary between calls.
  auto sign = [&](const std::string& trusted_comment,
                  SignatureFormat format = SignatureFormat::prehashed) {
    return minisign_sign(ours.secret_key, installer_file, format, trusted_comment);
  };

  const std::string prehashed = sign("timestamp:1736000000\tversion:0.1.3");
  const std::string legacy = sign("timestamp:1736000000\tversion:0.1.3", SignatureFormat::legacy);
  // Two comments and two signatures, four lines in all; the cut-up variants below rely on this
  // layout.
  ASSERT_EQ(lines_of(prehashed).size(), 4u);

  std::string tampered_comment = prehashed;
  // The replaced text is 20 characters long and only its last digit changes. The signature over
  // the file stays valid, so the global signature, which also covers the trusted comment, has to
  // catch it.
  tampered_comment.replace(tampered_comment.find("timestamp:1736000000"), 20,
                           "timestamp:1736000001");
  const std::string cut_short = joined({lines_of(prehashed)[0], lines_of(prehashed)[1]});
  std::string cut_mid_line = prehashed;
  // Losing the last ten characters damages the global signature but leaves all four lines in
  // place, unlike `cut_short`, which drops the last two.
  cut_mid_line.resize(cut_mid_line.size() - 10);

  struct Case {
    const char* what;
    std::string signature_base64;
    std::string download;
    // Rows that stop after the download use these defaults: version 0.1.3 is offered and
    // verification must succeed.
    config::SemanticVersion offered = kOffered;
    const char* refusal = nullptr;  // a part of the error; none when the signature verifies
  };
  // The version rows show how the trusted comment is read. Fields are separated by tabs and count
  // only when they begin with "version:", so "file:version:0.1.4" is passed over. The first such
  // field decides, even if a later one would match. The build part must match as well: 0.1.3+7 is
  // refused for 0.1.3. A comment without a version field is accepted. Changing the second
  // algorithm byte from 'D' to 'd' has a signature over a hash checked against the raw bytes,
  // which fails.
  const Case cases[] = {
      {"valid prehashed", encode_base64(prehashed), installer},
      {"valid legacy", encode_base64(legacy), installer},
      {"line ends CRLF", encode_base64(joined(lines_of(prehashed), "\r\n")), installer},
      {"no version field", encode_base64(sign("")), installer},
      {"a field that only holds version: further on",
       encode_base64(sign("file:version:0.1.4\tversion:0.1.3")), installer},
      {"version with leading v", encode_base64(sign("version:v0.1.3")), installer},
      {"version:0.1.4", encode_base64(sign("timestamp:1\tversion:0.1.4")), installer, kOffered,
       "made for version \"0.1.4\", not 0.1.3"},
      {"only the first version field counts", encode_base64(sign("version:0.1.4\tversion:0.1.3")),
       installer, kOffered, "made for version \"0.1.4\""},
      {"a version that differs in its build", encode_base64(sign("version:0.1.3+7")), installer,
       kOffered, "made for version \"0.1.3+7\""},
      {"a pre-release and its build", encode_base64(sign("version:0.2.0-rc.1+b.2")), installer,
       config::SemanticVersion{
           .major = 0, .minor = 2, .patch = 0, .pre_release = {"rc", "1"}, .build = {"b", "2"}}},
      {"a version field that is no version", encode_base64(sign("version:latest")), installer,
       kOffered, "made for version \"latest\""},
      {"another key",
       encode_base64(minisign_sign(theirs.secret_key, installer_file, SignatureFormat::prehashed,
                                   "version:0.1.3")),
       installer, kOffered, "another key"},
      {"a key id that differs",
       encode_base64(with_signature_line(prehashed, [](std::string& bytes) { bytes[5] ^= 1; })),
       installer, kOffered, "another key"},
      {"other bytes", encode_base64(prehashed), installer + "x", kOffered,
       "does not verify over the download"},
      {"other bytes, legacy", encode_base64(legacy), "MZ" + installer.substr(2, 1000), kOffered,
       "does not verify over the download"},
      {"a prehashed signature read as legacy",
       encode_base64(with_signature_line(prehashed, [](std::string& bytes) { bytes[1] = 'd'; })),
       installer, kOffered, "does not verify over the download"},
      {"an algorithm that is not minisign's",
       encode_base64(with_signature_line(prehashed, [](std::string& bytes) { bytes[1] = 'X'; })),
       installer, kOffered, "algorithm other than Ed25519"},
      {"a tampered trusted comment", encode_base64(tampered_comment), installer, kOffered,
       "trusted comment does not verify"},
      {"bad base64", "bm90IGEgc2lnbmF0dXJl!", installer, kOffered, "is not base64"},
      {"the signature file itself, not its base64", prehashed, installer, kOffered,
       "is not base64"},
      {"a cut-short signature file", encode_base64(cut_short), installer, kOffered,
       "is not a minisign signature file"},
      {"a signature file cut in its last line", encode_base64(cut_mid_line), installer, kOffered,
       "has no readable global signature"},
      {"an empty signature", "", installer, kOffered, "is not a minisign signature file"},
  };
  for (const Case& c : cases) {
    auto verified = verify_update_signature(c.download, c.signature_base64, key, c.offered);
    // The three branches keep `error()` from being read on a success: an unexpected acceptance has
    // no message to compare. Only a part of the message is compared, so the wording around it may
    // change.
    if (c.refusal == nullptr) {
      EXPECT_TRUE(verified.has_value()) << c.what << ": " << verified.error().message;
    } else if (verified) {
      ADD_FAILURE() << c.what << ": verified";
    } else {
      EXPECT_NE(verified.error().message.find(c.refusal), std::string::npos)
          << c.what << ": " << verified.error().message;
    }
  }
}

// Expects the base64 of a complete two-line key file; the bare key line or the undecoded file is
// refused.
TEST(MinisignPublicKey, ReadsKeyFilesOnly) {
  TemporaryFolder folder;
  const std::string key_file =
      read_text(make_minisign_key_pair(folder.path(), "k").public_key).value_or("");
  auto lines = lines_of(key_file);
  ASSERT_EQ(lines.size(), 2u);
  auto key_line = update::decode_base64(lines[1]).value_or("");
  std::string other_algorithm = key_line;
  // Turns the tag "Ed" into "ED", which marks prehashed signatures but is not valid for a key.
  other_algorithm[1] = 'D';

  struct Case {
    const char* what;
    std::string file_base64;
    bool readable;
  };
  // The shortened key line has 40 characters, which is still valid base64 but decodes to 30 bytes
  // instead of the 42 of a whole key (2 for the algorithm, 8 for the id, 32 for the key). Its
  // length has to be checked, not just its encoding.
  const Case cases[] = {
      {"a key file made by minisign", encode_base64(key_file), true},
      {"the key that this build is configured with", CONFIGURED_UPDATE_PUBKEY, true},
      {"a key file without its final line end", encode_base64(lines[0] + "\n" + lines[1]), true},
      {"the key file itself, not its base64", key_file, false},
      {"the key line alone", encode_base64(lines[1]), false},
      {"the key line cut short", encode_base64(lines[0] + "\n" + lines[1].substr(0, 40) + "\n"),
       false},
      {"an algorithm other than Ed",
       encode_base64(lines[0] + "\n" + encode_base64(other_algorithm) + "\n"), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    auto key = read_minisign_public_key(c.file_base64);
    EXPECT_EQ(key.has_value(), c.readable) << c.what;
  }
}

// The build's test key pair stands in for the release key: what its secret key signs must
// verify against the key that the client is built with.
TEST(VerifyUpdateSignature, TheBuiltInKeyVerifiesWhatItsSecretKeySigned) {
#ifndef VELMOR_TEST_UPDATE_SECRET_KEY
  GTEST_SKIP() << "this build trusts the release key, whose secret key the tests do not have";
#else
  // Takes the key by way of the settings that the client itself uses, so this also covers how the
  // build hands it over.
  auto key = read_minisign_public_key(config::build_updater_settings().pubkey);
  ASSERT_TRUE(key.has_value()) << key.error().message;
  TemporaryFolder folder;
  const std::string installer = installer_bytes();
  write_text(folder.path() / "setup.exe", installer);
  // No trusted comment is given, so minisign writes its own, which has no version field. The
  // offered version therefore plays no part in the result.
  const std::string signature = minisign_sign(
      VELMOR_TEST_UPDATE_SECRET_KEY, folder.path() / "setup.exe", SignatureFormat::prehashed);
  auto verified = verify_update_signature(installer, encode_base64(signature), *key, kOffered);
  EXPECT_TRUE(verified.has_value()) << verified.error().message;
#endif
}

}  // namespace
