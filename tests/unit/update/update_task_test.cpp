/*
 * Runs the whole update pass against a fake app with scripted HTTP answers and checks what it
 * requested, wrote and started. The suite makes real minisign keys and signatures once. Each test
 * then gets its own fake app and its own temporary folder, which TMPDIR points to, so files left
 * by the pass can be found. A test scripts the answers first, runs the pass to its end and then
 * reads the fake's records. Starting an installer successfully ends the process, so that case runs
 * in a child process.
 */
#include "update/update_task.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../platform_core/temporary_folder.h"
#include "minisign_tool.h"
#include "platform/fake/fake_app.h"
#include "platform/json.h"
#include "update/size_limits.h"

namespace {

using platform::HttpErrorKind;
using platform::Json;
using platform::fake::FakeHttpAnswer;
using platform_core_test::read_text;
using platform_core_test::TemporaryFolder;
using platform_core_test::write_text;
using update_test::encode_base64;
using update_test::make_minisign_key_pair;
using update_test::minisign_sign;
using update_test::SignatureFormat;

// The fake answers by address, so these two must match what the settings and the manifest name.
constexpr const char* kManifestUrl = "https://www.velmor.example/pub/latest.json";
constexpr const char* kDownloadUrl = "https://downloads.velmor.example/velmor-0.1.3-setup.exe";
// The explicit length 4 keeps the NUL byte; without it the string would end after three
// characters. With the filler the installer has 4100 bytes.
const std::string kInstaller = std::string("MZ\x90\x00", 4) + std::string(4096, 'i');
const std::string kNotAnInstaller = "release notes, signed but no installer";

// Keys, a signed installer and a private temporary folder for the pass to write into, shared
// by every test: minisign takes a while to start.
class UpdateTaskTest : public ::testing::Test {
 protected:
  // The installer must be on disk before it is signed. All three signatures are made from the same
  // file, one after another, and are kept as text, so the tests need neither the folder nor
  // minisign again for them.
  static void SetUpTestSuite() {
    keys_ = new TemporaryFolder();
    ours_ = make_minisign_key_pair(keys_->path(), "ours");
    theirs_ = make_minisign_key_pair(keys_->path(), "theirs");
    const auto installer = keys_->path() / "installer.exe";
    write_text(installer, kInstaller);
    good_signature_ = encode_base64(
        minisign_sign(ours_.secret_key, installer, SignatureFormat::prehashed, "version:0.1.3"));
    legacy_signature_ = encode_base64(
        minisign_sign(ours_.secret_key, installer, SignatureFormat::legacy, "version:0.1.3"));
    // Made with the second key, whose public half is never put into the settings, so it is a
    // genuine signature that must still be refused.
    foreign_signature_ =
        encode_base64(minisign_sign(theirs_.secret_key, installer, SignatureFormat::prehashed));
  }
  static void TearDownTestSuite() { delete keys_; }

  // Runs before each test, after the members are constructed. The environment variable belongs to
  // the whole process, so its old value is kept for `TearDown`, which runs before `temporary_` is
  // destroyed.
  void SetUp() override {
    previous_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temporary_.path().c_str(), 1);
    app_->set_service_settings("updater", updater_settings({kManifestUrl}));
    // A successful start would end the test process. With a failing one the pass returns and the
    // test can look at its traces.
    app_->set_installer_launch_result(platform::fail("no Windows here"));
  }
  void TearDown() override {
    if (previous_tmpdir_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previous_tmpdir_.c_str(), 1);
  }

  // `pubkey` holds the base64 of the whole key file, comment line included, not just the key line.
  // The list of endpoints is a parameter so that tests can pass none or two.
  static Json updater_settings(std::vector<std::string> endpoints) {
    return Json{{"dialog", true},
                {"endpoints", endpoints},
                {"pubkey", encode_base64(read_text(ours_.public_key).value_or(""))}};
  }

  static Json manifest(const std::string& version, const std::string& signature) {
    return Json{
        {"version", version},
        {"platforms", {{"windows-x86_64", {{"url", kDownloadUrl}, {"signature", signature}}}}}};
  }

  void serve_manifest(FakeHttpAnswer answer) {
    app_->fake_http().script(kManifestUrl, {std::move(answer)});
  }
  void serve_download(FakeHttpAnswer answer) {
    app_->fake_http().script(kDownloadUrl, {std::move(answer)});
  }

  // Starts the pass as a detached task and lets the fake clock run until things settle. The flag
  // is set only after the awaited pass has finished, so a pass that is still suspended fails the
  // test. The task refers to a local variable and therefore has to finish within this call.
  void run_pass() {
    bool returned = false;
    std::move(app_->runtime().spawn([this, &returned](
                                        platform::TaskContext& context) -> platform::Async<void> {
      co_await update::check_and_install_update(*app_, context);
      returned = true;
    })).detach();
    app_->clock().settle();
    EXPECT_TRUE(returned);
  }

  // Lists the addresses in the order of the requests, so a comparison with one address also proves
  // that no download followed.
  std::vector<std::string> requested_urls() const {
    std::vector<std::string> urls;
    for (const auto& exchange : app_->fake_http().exchanges())
      urls.push_back(exchange.request.url);
    return urls;
  }

  // Every file that the pass left under its temporary folder.
  std::set<std::filesystem::path> written_files() const {
    std::set<std::filesystem::path> files;
    // Only regular files count; an empty folder left behind does not show up here.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary_.path()))
      if (entry.is_regular_file())
        files.insert(entry.path());
    return files;
  }

  // Static because the suite's set-up has no fixture object yet; the members further down that are
  // not static are new for each test.
  static inline TemporaryFolder* keys_ = nullptr;
  static inline update_test::MinisignKeyPair ours_;
  static inline update_test::MinisignKeyPair theirs_;
  static inline std::string good_signature_;
  static inline std::string legacy_signature_;
  static inline std::string foreign_signature_;
  static inline std::string not_an_installer_signature_;

  TemporaryFolder temporary_;
  std::string previous_tmpdir_;
  // Tests that loop over cases replace this with a new fake, so that requests and launches of one
  // case do not count in the next.
  std::shared_ptr<platform::fake::FakeApp> app_ = platform::fake::FakeApp::create();
};

// The 204 ends the pass after its first request, which leaves exactly one exchange to examine.
TEST_F(UpdateTaskTest, AsksForTheManifestWithItsOwnHeadersAndNoTimeout) {
  serve_manifest(FakeHttpAnswer::respond(204, ""));
  run_pass();
  const auto exchanges = app_->fake_http().exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].request.method, platform::HttpMethod::get);
  EXPECT_EQ(exchanges[0].request.url, kManifestUrl);
  EXPECT_EQ(exchanges[0].request.headers,
            (std::vector<platform::HttpHeader>{{"Accept", "application/json"}}));
  EXPECT_EQ(exchanges[0].client.user_agent, update::UPDATER_USER_AGENT);
  EXPECT_NE(exchanges[0].client.user_agent, "VelmorDesktop");
  EXPECT_FALSE(exchanges[0].client.timeout.has_value());
}

TEST_F(UpdateTaskTest, EndsWithoutADownloadWhenNothingNewerIsOffered) {
  struct Case {
    const char* what;
    FakeHttpAnswer manifest;
  };
  // Most of these manifests would have a usable download if one thing were different, so the
  // reason under test is what stops the pass. The last one, for example, is valid JSON for 0.1.3
  // after 2 MiB of blanks, and only its size rules it out. The signature "x" never matters, since
  // no download is asked for.
  const Case cases[] = {
      {"204", FakeHttpAnswer::respond(204, manifest("9.9.9", "x").dump())},
      {"the same version", FakeHttpAnswer::respond(200, manifest("0.1.2", "x").dump())},
      {"an older version", FakeHttpAnswer::respond(200, manifest("0.1.1", "x").dump())},
      {"a server error", FakeHttpAnswer::respond(500, manifest("0.1.3", "x").dump())},
      {"a rejected manifest", FakeHttpAnswer::respond(200, R"({"version": "0.2"})")},
      {"not JSON", FakeHttpAnswer::respond(200, "<html>")},
      {"the host unreachable", FakeHttpAnswer::fail(HttpErrorKind::no_connection)},
      {"a manifest past its bound",
       FakeHttpAnswer::respond(200, std::string(2 << 20, ' ') + manifest("0.1.3", "x").dump())},
  };
  for (const Case& c : cases) {
    // A new fake starts without the fixture's settings, so they have to be set again.
    app_ = platform::fake::FakeApp::create();
    app_->set_service_settings("updater", updater_settings({kManifestUrl}));
    serve_manifest(c.manifest);
    run_pass();
    EXPECT_EQ(requested_urls(), std::vector<std::string>{kManifestUrl}) << c.what;
    EXPECT_TRUE(app_->installer_launches().empty()) << c.what;
  }
}

// Covers settings that are null, name no endpoint or two, or have an unreadable or missing key.
// The pass must still return normally.
TEST_F(UpdateTaskTest, AnUpdaterThatCannotBeConfiguredAsksNothing) {
  const Json unusable[] = {
      nullptr,
      updater_settings({}),
      updater_settings({kManifestUrl, kManifestUrl}),
      Json{{"endpoints", {kManifestUrl}}, {"pubkey", "not a key"}},
      Json{{"endpoints", {kManifestUrl}}},
  };
  for (const Json& settings : unusable) {
    app_->set_service_settings("updater", settings);
    // A manifest with a real signature is ready to be served, so a pass that wrongly went ahead
    // would leave a request behind.
    serve_manifest(FakeHttpAnswer::respond(200, manifest("0.1.3", good_signature_).dump()));
    run_pass();
    EXPECT_TRUE(app_->fake_http().exchanges().empty()) << settings.dump();
  }
}

TEST_F(UpdateTaskTest, AFailedDownloadOrSignatureWritesAndStartsNothing) {
  struct Case {
    const char* what;
    std::string signature;
    FakeHttpAnswer download;
  };
  // The 404 comes with the correct installer and a matching signature, so the status alone has to
  // stop it. In "other bytes" a single appended character breaks an otherwise good signature.
  const Case cases[] = {
      {"404", good_signature_, FakeHttpAnswer::respond(404, kInstaller)},
      {"a broken connection", good_signature_, FakeHttpAnswer::fail(HttpErrorKind::failed)},
      {"another key's signature", foreign_signature_, FakeHttpAnswer::respond(200, kInstaller)},
      {"other bytes", good_signature_, FakeHttpAnswer::respond(200, kInstaller + "x")},
      {"a signed file that is no installer", not_an_installer_signature_,
       FakeHttpAnswer::respond(200, kNotAnInstaller)},
  };
  for (const Case& c : cases) {
    serve_manifest(FakeHttpAnswer::respond(200, manifest("0.1.3", c.signature).dump()));
    serve_download(c.download);
    run_pass();
    // The folder and the fake are shared by all rows, so a trace left by one would also fail those
    // after it.
    EXPECT_TRUE(written_files().empty()) << c.what;
    EXPECT_TRUE(app_->installer_launches().empty()) << c.what;
  }
}

// Goes through both signature formats. The manifest says "v0.1.3" while the signed comment says
// "0.1.3", so the two must be compared as versions, not as text.
TEST_F(UpdateTaskTest, AVerifiedInstallerIsWrittenAndStartedAndAFailedStartLetsTheClientRunOn) {
  for (const std::string& signature : {good_signature_, legacy_signature_}) {
    app_ = platform::fake::FakeApp::create();
    app_->set_service_settings("updater", updater_settings({kManifestUrl}));
    app_->set_installer_launch_result(platform::fail("no Windows here"));
    serve_manifest(FakeHttpAnswer::respond(200, manifest("v0.1.3", signature).dump()));
    serve_download(FakeHttpAnswer::respond(200, kInstaller));
    const auto before = written_files();
    run_pass();

    const auto exchanges = app_->fake_http().exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[1].request.url, kDownloadUrl);
    // The download asks for another content type than the manifest does and has its own, separate
    // size bound, checked below.
    EXPECT_EQ(exchanges[1].request.headers,
              (std::vector<platform::HttpHeader>{{"Accept", "application/octet-stream"}}));
    EXPECT_FALSE(exchanges[1].client.timeout.has_value());
    EXPECT_EQ(exchanges[0].client.max_body_bytes, update::kMaxManifestBytes);
    EXPECT_EQ(exchanges[1].client.max_body_bytes, update::kMaxDownloadBytes);

    const auto launches = app_->installer_launches();
    ASSERT_EQ(launches.size(), 1u);
    // The file can still be read after the pass, so a failed start does not remove it.
    EXPECT_EQ(read_text(launches[0].file), kInstaller);
    // The installer lies in a folder of its own, one level below the temporary folder, and the
    // next check wants that folder open to its owner only. The mask leaves the permission bits and
    // drops everything else in the status.
    EXPECT_EQ(launches[0].file.parent_path().parent_path(), temporary_.path());
    EXPECT_EQ(std::filesystem::status(launches[0].file.parent_path()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // The client's own arguments are handed on after /ARGS, without the program name, hence the
    // start at 1. A test run with `--gtest_list` would expect "/P /UPDATE /R /ARGS --gtest_list".
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    std::string expected = "/P /UPDATE /R /ARGS";
    for (std::size_t i = 1; i < argv.size(); ++i)
      expected += " " + argv[i];
    EXPECT_EQ(launches[0].parameters, expected);
    // The clean-up ran before the start, and the client is still whole.
    EXPECT_EQ(app_->prepare_for_exit_calls(), 1);
    EXPECT_FALSE(app_->exit_code().has_value());
  }
}

TEST_F(UpdateTaskTest, AStartedInstallerEndsTheProcessWithZeroWhileTheWindowIsUp) {
  // In this style the child runs the test program again from its start instead of going on from a
  // fork, which matters once threads exist. The child thus makes its own keys, and the fake in the
  // parent is not touched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::WindowOptions options;
        options.label = "main";
        (void)app_->window_create(options);
        app_->set_installer_launch_result({});
        serve_manifest(FakeHttpAnswer::respond(200, manifest("0.1.3", good_signature_).dump()));
        serve_download(FakeHttpAnswer::respond(200, kInstaller));
        run_pass();
        std::exit(3);  // the pass returned: no exit happened
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
