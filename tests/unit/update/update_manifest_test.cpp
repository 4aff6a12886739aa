/*
 * Feeds HTTP statuses and JSON texts to the manifest reader and checks which ones lead to an
 * offered download. A helper chains reading, the version comparison and the choice of a platform
 * entry, and reduces the result to one string, so that a table of cases can cover all three steps.
 * Further tests look at the fields of a parsed manifest, at the wording of two errors and at the
 * date and time check.
 */
#include "update/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "update/rfc3339_date_time.h"

namespace {

using update::choose_platform_entry;
using update::offers_newer_version;
using update::read_update_manifest;

// The fixed version 0.1.2 keeps the expectations below independent of the version that the build
// carries: 0.1.3 is an offer, 0.1.2 and 0.1.1 are not.
const config::SemanticVersion kRunningVersion{
    .major = 0, .minor = 1, .patch = 2, .pre_release = {}, .build = {}};

// What the update pass makes of one manifest answer: "no update", "rejected", "not newer", or
// "offer <version> <download address>".
std::string outcome(int status, const std::string& body) {
  // The result has two layers: the outer one is an error when the answer is refused, the inner one
  // is empty when the answer validly says that there is no update. The outer layer has to be
  // tested first, because the inner one exists only on success.
  auto manifest = read_update_manifest(status, body);
  if (!manifest)
    return "rejected";
  if (!*manifest)
    return "no update";
  // The version is compared before an entry is chosen, so an old manifest gives "not newer"
  // whatever its entries are.
  if (!offers_newer_version(**manifest, kRunningVersion))
    return "not newer";
  auto entry = choose_platform_entry(**manifest);
  // No case below expects this string. A manifest without an entry for this client is already
  // refused by the reader, so "no entry" in a failure would mean that the reader let one through.
  if (!entry)
    return "no entry";
  return "offer " + config::to_string((*manifest)->version) + " " + entry->url;
}

// A manifest in the per-platform form with one entry for this client.
std::string manifest(const std::string& version_member, const std::string& extra = "") {
  // Both arguments are raw JSON text, not values. `version_member` may hold several members, or
  // `name` instead of `version`, and `extra` must bring its own leading comma, as in `, "notes":
  // null`. The signature is only carried along; none of these tests verifies it.
  return "{" + version_member +
         R"(, "platforms": {"windows-x86_64": {"url": "https://dl.example/a.exe", )"
         R"("signature": "c2ln"}})" +
         extra + "}";
}

// Each row runs the whole chain in `outcome` on its own, so rows can be added or moved freely. The
// expected string tells apart a refused manifest, a valid answer without an update and a version
// that is not newer, which a plain bool would merge.
TEST(UpdateManifest, ReadsAnswersAsTheUpdatePassSeesThem) {
  const std::string newer = manifest(R"("version": "0.1.3")");
  const std::string offer = "offer 0.1.3 https://dl.example/a.exe";
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string expected;
  };
  // Some rows pin down rules that are easy to break. Any 2xx status other than 204 is read as a
  // manifest, and 204 wins over whatever body comes with it. A build part counts when versions are
  // compared: 0.1.2+7 is offered to 0.1.2, while 0.1.2-rc.1 is not. A null member is treated as
  // absent, so a null `version` beside `name` is fine, but a wrong type is refused even where the
  // member would not be needed. One faulty entry of another platform refuses the whole manifest.
  // The oversized row has 1,048,576 characters in its notes alone, so the JSON around them takes
  // it past 1 MiB.
  const Case cases[] = {
      // The HTTP answer
      {"204 with a manifest", 204, newer, "no update"},
      {"204 with a body that is not JSON", 204, "{not json", "no update"},
      {"200", 200, newer, offer},
      {"another 2xx", 299, newer, offer},
      {"404", 404, newer, "rejected"},
      {"500", 500, newer, "rejected"},
      {"199", 199, newer, "rejected"},
      {"300", 300, newer, "rejected"},
      {"not JSON", 200, "{\"version\": ", "rejected"},
      {"empty body", 200, "", "rejected"},
      {"an array", 200, "[" + newer + "]", "rejected"},
      {"a string", 200, "\"0.1.3\"", "rejected"},
      {"past 1 MiB", 200,
       manifest(R"("version": "0.1.3")", ", \"notes\": \"" + std::string(1 << 20, 'x') + "\""),
       "rejected"},

      // Versions
      {"leading v", 200, manifest(R"("version": "v0.1.3")"), offer},
      {"several leading v", 200, manifest(R"("version": "vvv0.1.3")"), offer},
      {"capital V", 200, manifest(R"("version": "V0.1.3")"), "rejected"},
      {"the running version", 200, manifest(R"("version": "0.1.2")"), "not newer"},
      {"an older version", 200, manifest(R"("version": "0.1.1")"), "not newer"},
      {"a pre-release of the next version", 200, manifest(R"("version": "0.1.3-beta.1")"),
       "offer 0.1.3-beta.1 https://dl.example/a.exe"},
      {"a pre-release of the running version", 200, manifest(R"("version": "0.1.2-rc.1")"),
       "not newer"},
      {"the running version with a build", 200, manifest(R"("version": "0.1.2+7")"),
       "offer 0.1.2+7 https://dl.example/a.exe"},
      {"a much newer version", 200, manifest(R"("version": "10.0.0")"),
       "offer 10.0.0 https://dl.example/a.exe"},
      {"two parts", 200, manifest(R"("version": "0.2")"), "rejected"},
      {"four parts", 200, manifest(R"("version": "0.1.3.4")"), "rejected"},
      {"a leading zero", 200, manifest(R"("version": "0.01.3")"), "rejected"},
      {"a blank", 200, manifest(R"("version": " 0.1.3")"), "rejected"},
      {"a number", 200, manifest(R"("version": 3)"), "rejected"},
      {"name instead of version", 200, manifest(R"("name": "0.1.3")"), offer},
      {"version and name", 200, manifest(R"("version": "0.1.3", "name": "0.1.3")"), "rejected"},
      {"version null beside name", 200, manifest(R"("version": null, "name": "0.1.3")"), offer},
      {"name null beside version", 200, manifest(R"("version": "0.1.3", "name": null)"), offer},
      {"a name of the wrong type beside version", 200, manifest(R"("version": "0.1.3", "name": 5)"),
       "rejected"},
      {"no version", 200, manifest(R"("notes": "x")"), "rejected"},

      // Choosing the entry
      {"both entries for this client", 200,
       R"({"version": "0.1.3", "platforms": {
           "windows-x86_64": {"url": "https://dl.example/plain.exe", "signature": "a"},
           "windows-x86_64-nsis": {"url": "https://dl.example/nsis.exe", "signature": "b"}}})",
       "offer 0.1.3 https://dl.example/nsis.exe"},
      {"only entries of other platforms", 200,
       R"({"version": "0.1.3", "platforms": {
           "darwin-aarch64": {"url": "https://dl.example/a.app.tar.gz", "signature": "a"},
           "windows-x86_64-msi": {"url": "https://dl.example/a.msi", "signature": "b"}}})",
       "rejected"},
      {"no entries", 200, R"({"version": "0.1.3", "platforms": {}})", "rejected"},
      {"another platform's entry without a signature", 200,
       R"({"version": "0.1.3", "platforms": {
           "windows-x86_64": {"url": "https://dl.example/a.exe", "signature": "a"},
           "linux-x86_64": {"url": "https://dl.example/a.AppImage"}}})",
       "rejected"},
      {"an entry's signature null", 200,
       R"({"version": "0.1.3", "platforms": {
           "windows-x86_64": {"url": "https://dl.example/a.exe", "signature": null}}})",
       "rejected"},
      {"an entry's signature a number", 200,
       R"({"version": "0.1.3", "platforms": {
           "windows-x86_64": {"url": "https://dl.example/a.exe", "signature": 1}}})",
       "rejected"},
      {"an entry's address relative", 200,
       R"({"version": "0.1.3", "platforms": {
           "windows-x86_64": {"url": "dl/a.exe", "signature": "a"}}})",
       "rejected"},
      {"an entry that is not an object", 200,
       R"({"version": "0.1.3", "platforms": {"windows-x86_64": "https://dl.example/a.exe"}})",
       "rejected"},
      {"platforms an array", 200, R"({"version": "0.1.3", "platforms": []})", "rejected"},
      {"an http address", 200,
       R"({"version": "0.1.3", "platforms": {
           "windows-x86_64": {"url": "http://dl.example/a.exe", "signature": "a"}}})",
       "offer 0.1.3 http://dl.example/a.exe"},
      {"unknown keys", 200,
       R"({"version": "0.1.3", "extra": [1, {}], "platforms": {
           "windows-x86_64": {"url": "https://dl.example/a.exe", "signature": "a", "x": 1}}})",
       offer},

      // The single-download form
      {"single download", 200,
       R"({"version": "0.1.3", "url": "https://dl.example/one.exe", "signature": "a"})",
       "offer 0.1.3 https://dl.example/one.exe"},
      {"single download beside platforms null", 200,
       R"({"version": "0.1.3", "platforms": null, "url": "https://dl.example/one.exe",
           "signature": "a"})",
       "offer 0.1.3 https://dl.example/one.exe"},
      {"no platforms and no signature", 200,
       R"({"version": "0.1.3", "url": "https://dl.example/one.exe"})", "rejected"},
      {"no platforms and no url", 200, R"({"version": "0.1.3", "signature": "a"})", "rejected"},
      {"an invalid url beside platforms", 200, manifest(R"("version": "0.1.3")", R"(, "url": 7)"),
       "rejected"},
      {"a url that is not absolute beside platforms", 200,
       manifest(R"("version": "0.1.3")", R"(, "url": "/pub/a.exe")"), "rejected"},
      {"a signature of the wrong type beside platforms", 200,
       manifest(R"("version": "0.1.3")", R"(, "signature": [])"), "rejected"},

      // notes and pub_date
      {"notes", 200, manifest(R"("version": "0.1.3")", R"(, "notes": "빠른 수정")"), offer},
      {"notes null", 200, manifest(R"("version": "0.1.3")", R"(, "notes": null)"), offer},
      {"notes a number", 200, manifest(R"("version": "0.1.3")", R"(, "notes": 3)"), "rejected"},
      {"pub_date", 200,
       manifest(R"("version": "0.1.3")", R"(, "pub_date": "2025-01-02T03:04:05Z")"), offer},
      {"pub_date a date alone", 200,
       manifest(R"("version": "0.1.3")", R"(, "pub_date": "2025-01-02")"), "rejected"},
      {"pub_date null", 200, manifest(R"("version": "0.1.3")", R"(, "pub_date": null)"), offer},
      {"pub_date a number", 200, manifest(R"("version": "0.1.3")", R"(, "pub_date": 1735786800)"),
       "rejected"},
  };
  // A failed expectation does not stop the loop, so one run reports all wrong rows, each by its
  // description.
  for (const Case& c : cases)
    EXPECT_EQ(outcome(c.status, c.body), c.expected) << c.what;
}

// Fills in the optional members together, with both download forms present, to show that reading
// keeps them all side by side and leaves the choice between them to `choose_platform_entry`.
TEST(UpdateManifest, KeepsEveryField) {
  auto manifest = read_update_manifest(200, R"({
    "name": "v1.2.3-rc.1+b.5", "notes": "release notes", "pub_date": "2025-01-02T03:04:05+09:00",
    "platforms": {"windows-x86_64": {"url": "https://dl.example/a.exe", "signature": "c2ln"},
                  "darwin-aarch64": {"url": "https://dl.example/a.tar.gz", "signature": "b3RoZXI="}},
    "url": "https://dl.example/one.exe", "signature": "b25l"})");
  // The two assertions end the test before the double dereference below could touch an error or an
  // empty result. The error text is evaluated only when the assertion fails.
  ASSERT_TRUE(manifest.has_value()) << manifest.error().message;
  ASSERT_TRUE(manifest->has_value());
  const update::UpdateManifest& read = **manifest;
  // The version came from `name` as "v1.2.3-rc.1+b.5": the leading v is dropped, and the parts
  // after "-" and "+" are split at their dots into text identifiers, so "rc.1" becomes {"rc",
  // "1"}.
  EXPECT_EQ(
      read.version,
      (config::SemanticVersion{
          .major = 1, .minor = 2, .patch = 3, .pre_release = {"rc", "1"}, .build = {"b", "5"}}));
  EXPECT_EQ(read.notes, "release notes");
  // The date stays the text that was sent, with its offset of +09:00; it is not converted to UTC.
  EXPECT_EQ(read.pub_date, "2025-01-02T03:04:05+09:00");
  ASSERT_TRUE(read.platforms.has_value());
  // The darwin entry is kept although this client cannot use it.
  EXPECT_EQ(read.platforms->size(), 2u);
  EXPECT_EQ(read.url, "https://dl.example/one.exe");
  EXPECT_EQ(read.signature, "b25l");
  // The per-platform form wins over the top-level download.
  EXPECT_EQ(choose_platform_entry(read),
            (update::UpdatePlatformEntry{.url = "https://dl.example/a.exe", .signature = "c2ln"}));
}

// Pins the exact messages, so a change of wording in the reader must be made here too.
TEST(UpdateManifest, SaysWhyItRejects) {
  // The body is empty as well, yet the message names the status: the status is judged before the
  // body is parsed.
  auto status = read_update_manifest(503, "");
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message, "the update manifest was answered with status 503");

  // This manifest is well formed and its version is newer. Only the missing Windows entry is at
  // fault, and it is `read_update_manifest` that reports it, not the later choice of an entry.
  auto entry = read_update_manifest(
      200, R"({"version": "0.1.3", "platforms": {"linux-x86_64": {"url": "https://a.example/",
                                                                   "signature": "a"}}})");
  ASSERT_FALSE(entry.has_value());
  EXPECT_EQ(entry.error().message,
            "the update manifest is rejected: it has no entry for windows-x86_64");
}

// Checks the format and the calendar together: a text with the right shape still fails when its
// day does not exist.
TEST(Rfc3339DateTime, NeedsADateThatExistsATimeAndAnOffset) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The February rows cover the leap year rule: 2024 has a 29th, 2023 has not, 1900 has not
  // because it divides by 100, and 2000 has because it divides by 400. Second 60 is allowed for a
  // leap second, 61 is not. An offset may go up to 23:59 and needs its colon, and a fraction needs
  // at least one digit after the dot. Lower-case t and z are accepted, but a blank in place of the
  // T is not.
  const Case cases[] = {
      {"2025-01-02T03:04:05Z", true},
      {"2025-01-02t03:04:05z", true},
      {"2025-01-02T03:04:05+09:00", true},
      {"2025-01-02T03:04:05-05:30", true},
      {"2025-01-02T03:04:05-00:00", true},
      {"2025-01-02T03:04:05+23:59", true},
      {"2025-01-02T03:04:05.5Z", true},
      {"2025-01-02T03:04:05.123456789+01:00", true},
      {"2024-02-29T00:00:00Z", true},
      {"2000-02-29T00:00:00Z", true},
      {"2016-12-31T23:59:60Z", true},
      {"0000-01-01T00:00:00Z", true},
      {"2025-12-31T23:59:59Z", true},
      {"2025-01-02", false},
      {"2025-01-02T03:04:05", false},
      {"2025-01-02T03:04Z", false},
      {"2025-01-02 03:04:05Z", false},
      {"2025-01-02T03:04:05.Z", false},
      {"2025-01-02T03:04:05,5Z", false},
      {"2025-01-02T03:04:05+09", false},
      {"2025-01-02T03:04:05+0900", false},
      {"2025-01-02T03:04:05+24:00", false},
      {"2025-01-02T03:04:05+09:60", false},
      {"2025-01-02T03:04:05ZZ", false},
      {"2025-01-02T03:04:05Z ", false},
      {"2023-02-29T00:00:00Z", false},
      {"1900-02-29T00:00:00Z", false},
      {"2025-04-31T00:00:00Z", false},
      {"2025-13-01T00:00:00Z", false},
      {"2025-00-01T00:00:00Z", false},
      {"2025-01-00T00:00:00Z", false},
      {"2025-01-32T00:00:00Z", false},
      {"2025-01-02T24:00:00Z", false},
      {"2025-01-02T23:60:00Z", false},
      {"2025-01-02T23:59:61Z", false},
      {"2025-1-02T03:04:05Z", false},
      {"25-01-02T03:04:05Z", false},
      {"+2025-01-02T03:04:05Z", false},
      {"", false},
  };
  // The text itself labels a failure, so the empty row shows up without a label.
  for (const Case& c : cases)
    EXPECT_EQ(update::is_rfc3339_date_time(c.text), c.valid) << c.text;
}

}  // namespace
