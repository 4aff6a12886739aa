/*
 * Turns the answer to a manifest request into a checked manifest and picks the download for this
 * client from it. The status is judged first, then the body is parsed under a size bound, the
 * types of the known keys are checked, and last come the rules between keys. The reading helpers
 * return an optional inside a result, which keeps a wrong type (an error) apart from an absent key
 * (none).
 */
#include "update/update_manifest.h"

#include <cstddef>

#include "platform/json.h"
#include "platform/json_bounded.h"
#include "platform/parsed_url.h"
#include "update/offered_version.h"
#include "update/rfc3339_date_time.h"
#include "update/size_limits.h"

namespace update {

namespace {

using platform::Json;

// In order of preference: the first key found wins.
constexpr const char* kEntryKeys[] = {"windows-x86_64-nsis", "windows-x86_64"};

platform::Error rejected(const std::string& why) {
  return platform::Error{"the update manifest is rejected: " + why};
}

// A member that is absent or JSON null reads as none.
const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null())
    return nullptr;
  // Points into `object`, so it is valid only as long as that document lives.
  return &*found;
}

// An empty string counts as present; only an absent key or null gives none. `where` is put before
// the key in the message, to tell which platform it belongs to.
platform::Result<std::optional<std::string>> optional_string(const Json& object, const char* key,
                                                             const std::string& where) {
  const Json* value = member(object, key);
  if (value == nullptr)
    return std::nullopt;
  if (!value->is_string())
    return std::unexpected(rejected(where + "\"" + key + "\" is not a string"));
  return value->get<std::string>();
}

platform::Result<std::optional<std::string>> optional_url(const Json& object, const char* key,
                                                          const std::string& where) {
  auto text = optional_string(object, key, where);
  // The three tests go inwards: no error, then a value present, then the text itself. An absent
  // URL passes, and the caller decides whether it is needed.
  if (text && *text && !platform::url_parse_absolute(**text))
    return std::unexpected(rejected(where + "\"" + key + "\" is not an absolute URL"));
  return text;
}

platform::Result<UpdatePlatformEntry> read_entry(const std::string& key, const Json& value) {
  const std::string where = "the platform \"" + key + "\": ";
  if (!value.is_object())
    return std::unexpected(rejected(where + "is not an object"));
  auto url = optional_url(value, "url", where);
  if (!url)
    return std::unexpected(url.error());
  auto signature = optional_string(value, "signature", where);
  if (!signature)
    return std::unexpected(signature.error());
  // Absence is judged after both types, so an entry with a number as "signature" and no "url" is
  // reported for the wrong type.
  if (!*url)
    return std::unexpected(rejected(where + "has no \"url\""));
  if (!*signature)
    return std::unexpected(rejected(where + "has no \"signature\""));
  return UpdatePlatformEntry{.url = std::move(**url), .signature = std::move(**signature)};
}

platform::Result<std::optional<std::map<std::string, UpdatePlatformEntry>>> read_platforms(
    const Json& manifest) {
  const Json* platforms = member(manifest, "platforms");
  if (platforms == nullptr)
    return std::nullopt;
  if (!platforms->is_object())
    return std::unexpected(rejected("\"platforms\" is not an object"));
  // Every entry is checked, also those of other platforms: a broken one rejects the document.
  std::map<std::string, UpdatePlatformEntry> entries;
  for (const auto& [key, value] : platforms->items()) {
    auto entry = read_entry(key, value);
    if (!entry)
      return std::unexpected(entry.error());
    entries.emplace(key, std::move(*entry));
  }
  // An empty object gives an empty map, not none. It still selects the per-platform form, so such
  // a manifest is rejected for lack of an entry even if it has a top-level "url" and "signature".
  return entries;
}

platform::Result<UpdateManifest> read_manifest_object(const Json& document) {
  if (!document.is_object())
    return std::unexpected(rejected("it is not a JSON object"));

  // Every key's type first, also of keys that the chosen form ignores later.
  auto version = optional_string(document, "version", "");
  if (!version)
    return std::unexpected(version.error());
  auto name = optional_string(document, "name", "");
  if (!name)
    return std::unexpected(name.error());
  auto notes = optional_string(document, "notes", "");
  if (!notes)
    return std::unexpected(notes.error());
  auto pub_date = optional_string(document, "pub_date", "");
  if (!pub_date)
    return std::unexpected(pub_date.error());
  auto url = optional_url(document, "url", "");
  if (!url)
    return std::unexpected(url.error());
  auto signature = optional_string(document, "signature", "");
  if (!signature)
    return std::unexpected(signature.error());
  auto platforms = read_platforms(document);
  if (!platforms)
    return std::unexpected(platforms.error());

  // `name` is another spelling of the one field `version`.
  if (*version && *name)
    return std::unexpected(rejected("it has both \"version\" and \"name\""));
  if (!*version && !*name)
    return std::unexpected(rejected("it has no \"version\""));
  // The two checks above leave exactly one of the two set, so the dereference of `name` is valid
  // when `version` is none.
  auto parsed_version = parse_offered_version(*version ? **version : **name);
  if (!parsed_version)
    return std::unexpected(rejected(parsed_version.error().message));

  if (*pub_date && !is_rfc3339_date_time(**pub_date))
    return std::unexpected(rejected("\"pub_date\" is not an RFC 3339 date and time"));

  // With "platforms" present, the top-level pair may be missing or incomplete; without it, both
  // are required.
  if (!*platforms && (!*url || !*signature))
    return std::unexpected(rejected("it has neither \"platforms\" nor \"url\" and \"signature\""));

  return UpdateManifest{
      .version = std::move(*parsed_version),
      .notes = std::move(*notes),
      .pub_date = std::move(*pub_date),
      .platforms = std::move(*platforms),
      .url = std::move(*url),
      .signature = std::move(*signature),
  };
}

}  // namespace

platform::Result<std::optional<UpdateManifest>> read_update_manifest(int http_status,
                                                                     std::string_view body) {
  // Must come before the range test, since 204 lies within 200 to 299 and its body would otherwise
  // be parsed as JSON.
  if (http_status == 204)
    return std::nullopt;
  if (http_status < 200 || http_status > 299) {
    return platform::fail("the update manifest was answered with status " +
                          std::to_string(http_status));
  }
  auto document = platform::json_parse_bounded(body, platform::JsonBounds{kMaxManifestBytes});
  if (!document)
    return std::unexpected(rejected(document.error().message));
  auto manifest = read_manifest_object(*document);
  if (!manifest)
    return std::unexpected(manifest.error());
  // Only success matters here; the chosen entry is dropped and callers choose again from the
  // returned manifest. This way a document without a download for this client is rejected as a
  // whole.
  auto entry = choose_platform_entry(*manifest);
  if (!entry)
    return std::unexpected(entry.error());
  return std::move(*manifest);
}

platform::Result<UpdatePlatformEntry> choose_platform_entry(const UpdateManifest& manifest) {
  // "platforms" takes precedence: when it is present, the top-level pair is not used, not even as
  // a fallback.
  if (!manifest.platforms) {
    // Tested again because this function accepts any UpdateManifest, not only one that came from
    // the reader.
    if (!manifest.url || !manifest.signature)
      return std::unexpected(rejected("it has no \"url\" and \"signature\""));
    return UpdatePlatformEntry{.url = *manifest.url, .signature = *manifest.signature};
  }
  for (const char* key : kEntryKeys) {
    auto found = manifest.platforms->find(key);
    if (found != manifest.platforms->end())
      return found->second;
  }
  return std::unexpected(rejected("it has no entry for windows-x86_64"));
}

bool offers_newer_version(const UpdateManifest& manifest,
                          const config::SemanticVersion& running_version) {
  // Equal versions compare as 0 and give false, so the running version is not offered to itself.
  return config::compare_versions(manifest.version, running_version) > 0;
}

}  // namespace update
