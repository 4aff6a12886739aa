/*
 * Runs the minisign program for the updater tests and returns what it made as paths or text. Key
 * making and signing go through one runner that reports only success or failure. On failure they
 * record a non-fatal test failure and still return, so a caller may go on with files or text that
 * are not there.
 */
#include "minisign_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>

#include "../platform_core/temporary_folder.h"

extern char** environ;

namespace update_test {

bool run_minisign(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"timeout", "60", MINISIGN_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into the strings of `command`, which must stay unchanged until the spawn.
  for (std::string& part : command)
    argv.push_back(part.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdin and stdout are redirected, so error messages still reach the test output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, "timeout", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return false;
  // When the time limit strikes, `timeout` itself exits with 124, which counts as failure here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

MinisignKeyPair make_minisign_key_pair(const std::filesystem::path& folder,
                                       const std::string& name) {
  MinisignKeyPair pair{.public_key = folder / (name + ".pub"),
                       .secret_key = folder / (name + ".key")};
  EXPECT_TRUE(run_minisign({"-G", "-W", "-p", pair.public_key, "-s", pair.secret_key}))
      << "minisign could not make the key pair " << name;
  return pair;
}

std::string minisign_sign(const std::filesystem::path& secret_key,
                          const std::filesystem::path& file, SignatureFormat format,
                          const std::string& trusted_comment) {
  std::filesystem::path signature_file = file;
  signature_file += ".minisig";
  // Tests sign the same file repeatedly; without this, a failed run could return the previous
  // signature.
  std::filesystem::remove(signature_file);
  std::vector<std::string> arguments = {"-S", "-s", secret_key, "-m", file, "-x", signature_file};
  if (format == SignatureFormat::legacy)
    arguments.push_back("-l");
  if (!trusted_comment.empty()) {
    arguments.push_back("-t");
    arguments.push_back(trusted_comment);
  }
  EXPECT_TRUE(run_minisign(arguments)) << "minisign could not sign " << file;
  return platform_core_test::read_text(signature_file).value_or("");
}

std::string encode_base64(const std::string& bytes) {
  // The length includes the terminating NUL: 3 bytes need 4 characters plus 1, and 0 bytes need 1.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace update_test
