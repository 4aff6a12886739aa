#include "update/update_task.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "config/product.h"
#include "config/semantic_version.h"
#include "platform/http.h"
#include "platform/process.h"
#include "update/installer_launch.h"
#include "update/minisign_public_key.h"
#include "update/size_limits.h"
#include "update/update_manifest.h"
#include "update/verify_update_signature.h"
#include "update/write_installer.h"

namespace update {
namespace {

// What the updater service is configured with.
struct Updater {
  std::string manifest_url;
  MinisignPublicKey key;
};

// The updater as the application was configured for it: exactly one endpoint and a key that
// reads as a minisign public key, or none.
std::optional<Updater> updater_get(platform::App& app) {
  const platform::Json settings = app.service_settings("updater");
  if (!settings.is_object())
    return std::nullopt;
  const auto endpoints = settings.find("endpoints");
  const auto pubkey = settings.find("pubkey");
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->size() != 1 ||
      !(*endpoints)[0].is_string() || pubkey == settings.end() || !pubkey->is_string())
    return std::nullopt;
  auto key = read_minisign_public_key(pubkey->get_ref<const std::string&>());
  if (!key)
    return std::nullopt;
  return Updater{.manifest_url = (*endpoints)[0].get<std::string>(), .key = *key};
}

std::optional<std::shared_ptr<platform::HttpClient>> make_client(platform::App& app,
                                                                 std::size_t max_body_bytes) {
  // Neither request has a time-out of its own.
  auto client = app.http_client_create({.user_agent = std::string(UPDATER_USER_AGENT),
                                        .timeout = std::nullopt,
                                        .max_body_bytes = max_body_bytes});
  if (!client)
    return std::nullopt;
  return std::move(*client);
}

bool successful(int status) {
  return status >= 200 && status <= 299;
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value)
    return std::nullopt;
  return std::string(value);
}

}  // namespace

platform::Async<void> check_and_install_update(platform::App& app, platform::TaskContext& context) {
  const std::optional<Updater> updater = updater_get(app);
  if (!updater)
    co_return;
  const auto running_version = config::parse_semantic_version(config::PRODUCT_VERSION);
  if (!running_version)
    co_return;
  // A client that cannot do without the provider fails below.
  (void)platform::tls_ensure_provider();

  // The manifest and the installer each get a client with the bound that fits them.
  const auto manifest_client = make_client(app, kMaxManifestBytes);
  if (!manifest_client)
    co_return;
  const platform::HttpResult<platform::HttpResponse> manifest_answer =
      co_await (*manifest_client)->get(context, updater->manifest_url, "application/json");
  if (!manifest_answer)
    co_return;
  const auto manifest = read_update_manifest(manifest_answer->status, manifest_answer->body);
  if (!manifest || !*manifest)
    co_return;
  if (!offers_newer_version(**manifest, *running_version))
    co_return;
  const auto entry = choose_platform_entry(**manifest);
  if (!entry)
    co_return;

  const auto download_client = make_client(app, kMaxDownloadBytes);
  if (!download_client)
    co_return;
  const platform::HttpResult<platform::HttpResponse> download =
      co_await (*download_client)->get(context, entry->url, "application/octet-stream");
  if (!download || !successful(download->status))
    co_return;
  // Nothing touches the disk before the download has verified.
  if (!verify_update_signature(download->body, entry->signature, updater->key,
                               (*manifest)->version))
    co_return;

  std::error_code temporary_error;
  const std::filesystem::path temporary_folder =
      std::filesystem::temp_directory_path(temporary_error);
  if (temporary_error)
    co_return;
  const auto installer = write_installer(download->body, temporary_folder);
  if (!installer)
    co_return;

  const std::vector<std::string> arguments = platform::process_arguments();
  const platform::InstallerLaunch launch =
      installer_launch(*installer, arguments, environment_value("SYSTEMROOT"));
  app.prepare_for_exit();
  if (!app.installer_launch(launch))
    co_return;  // the client runs on; the clean-up left it whole
  // The installer replaces the client: end now, from this thread, whatever else runs.
  platform::process_exit(0);
}

platform::Async<void> update_task(std::weak_ptr<platform::App> weak_app,
                                  platform::TaskContext& context) {
  // The pass holds the application while it runs; it ends by itself.
  const std::shared_ptr<platform::App> app = weak_app.lock();
  if (!app)
    co_return;
  co_await check_and_install_update(*app, context);
}

}  // namespace update
