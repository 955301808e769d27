/*
 * Fetches the pack manifest and the news from the network's site, and compares the manifest with
 * the packs installed on disk. Both fetches go through `try_bases`, which builds one client per
 * call and hands each base in turn to an attempt callback. The callback returns nullopt to move on
 * after a send failure or a status outside 2xx, recording its text in the shared `last_failure`.
 * It returns a Result to stop, so a 2xx body that cannot be read or parsed fails at once, without
 * trying another base. `check_updates` validates every pack id, then classes each pack with
 * `installed_state`.
 */
#include "commands/downloader/catalogue.hpp"

#include "commands/downloader/path_rules.hpp"
#include "core/utf8.hpp"
#include "formats/json_value.hpp"
#include "formats/launcher_pack.hpp"
#include "formats/news.hpp"
#include "net/http_client.hpp"
#include "net/http_errors.hpp"
#include "net/percent_encode.hpp"
#include "net/status_text.hpp"
#include "platform/file_read.hpp"
#include "platform/launcher_dirs.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;

namespace {

// An optional text argument that holds only white space counts as absent.
bool given(const std::optional<std::string>& value) {
  // Example: "  " and "\t" count as absent, while " a " counts and is passed on with its spaces.
  return value && !utf8::trim_white_space(*value).empty();
}

// The bases in order; a request moves on to the next only when it got no
// response or a status outside 200..299. `attempt` gives the result, or
// nullopt with the failure text recorded to go on.
template <class T, class Attempt>
Result<T> try_bases(const CatalogueServices& services, Attempt attempt) {
  // A client that cannot be built fails the call before any base is tried.
  auto client = net::HttpClient::build(services.client);
  if (!client) return std::move(client).take_error();
  // This text is returned only when no base is configured; otherwise the last base's recorded
  // failure has replaced it.
  std::string last_failure = "No address of the network's web site is configured";
  for (const std::string& base : services.endpoints.site_bases) {
    std::optional<Result<T>> outcome = attempt(*client, base, last_failure);
    if (outcome) return std::move(*outcome);
  }
  return fail(last_failure);
}

enum class PackState { up_to_date, updated, fresh };

// The versions are compared first: a record without a string "version" compares as empty, so it
// counts as updated against any non-empty manifest version. When the versions are equal and the
// manifest has no archive SHA1, the pack is up to date. Otherwise the record's archiveSha1 must
// match, and a missing one counts as updated.
PackState installed_state(const fs::path& install_root, const formats::LauncherPack& pack) {
  // A record that cannot be read, for whatever reason, counts as not installed.
  auto bytes = platform::read_file_if_exists(install_root / pack.id / "pack.json");
  if (!bytes || !*bytes) return PackState::fresh;
  auto local = formats::parse_value(**bytes);
  // A record that is not valid JSON is also treated as fresh.
  if (!local) return PackState::fresh;
  const std::string* local_version = local->find_string("version");
  if ((local_version ? *local_version : std::string()) != pack.version) return PackState::updated;
  if (!pack.archive_sha1) return PackState::up_to_date;
  const std::string* local_sha1 = local->find_string("archiveSha1");
  return local_sha1 && *local_sha1 == *pack.archive_sha1 ? PackState::up_to_date
                                                         : PackState::updated;
}

}  // namespace

Result<formats::PacksManifest> fetch_packs_manifest(const CatalogueServices& services) {
  return try_bases<formats::PacksManifest>(
      services,
      [](const net::HttpClient& client, const std::string& base,
         std::string& last) -> std::optional<Result<formats::PacksManifest>> {
        const std::string url = base + std::string(kPacksManifestPath);
        auto response = client.send(net::Request::get(url));
        if (!response) {
          last = "Could not fetch modpack manifest from " + url + ": " + response.error();
          return std::nullopt;
        }
        // Only 200..299 counts as success; any other status moves on to the next base, like a
        // failed send.
        if (!response->head.success()) {
          last = "Modpack manifest is unavailable at " + url + ": HTTP " +
                 net::status_text(response->head.status);
          return std::nullopt;
        }
        const std::string parse_failure = "Could not parse modpack manifest from " + url + ": ";
        // From here on, failures return at once: a base that answered 2xx with a bad body ends the
        // search.
        if (!response->body) return fail(parse_failure + response->body.error());
        auto manifest = formats::parse_packs_manifest(*response->body);
        // The parser's own error text is replaced by the fixed decode text.
        if (!manifest) return fail(parse_failure + std::string(net::kDecodeError));
        return manifest;
      });
}

Result<std::string> get_modpacks(const CatalogueServices& services) {
  auto manifest = fetch_packs_manifest(services);
  if (!manifest) return std::move(manifest).take_error();
  return formats::write_launcher_packs(manifest->packs);
}

Result<std::string> check_updates(const CatalogueServices& services,
                                  const platform::Environment& env,
                                  const std::optional<std::string>& install_root) {
  auto manifest = fetch_packs_manifest(services);
  if (!manifest) return std::move(manifest).take_error();
  auto data_dir = platform::launcher_data_dir(env);
  if (!data_dir) return std::move(data_dir).take_error();
  // The default root is the "instances" folder under the launcher data directory, which must
  // resolve even when install_root is given.
  const fs::path root = given(install_root) ? fs::path(*install_root) : *data_dir / "instances";

  formats::UpdateCheckResult result;
  for (const auto& pack : manifest->packs) {
    // Every id is checked before any install record is read, because each id becomes a folder name
    // under root; one bad id fails the whole call with no partial result.
    if (Status plain = check_plain_name("Pack id", pack.id); !plain) {
      return std::move(plain).take_error();
    }
  }
  for (const auto& pack : manifest->packs) {
    switch (installed_state(root, pack)) {
      case PackState::fresh:
        result.new_pack_ids.push_back(pack.id);
        break;
      case PackState::updated:
        result.updated_pack_ids.push_back(pack.id);
        break;
      case PackState::up_to_date:
        break;
    }
  }
  // Any manifest version that differs from this build's counts as an update, an older one
  // included; a manifest without a version never does.
  result.launcher_update_available =
      manifest->launcher_version && *manifest->launcher_version != CURRENT_LAUNCHER_VERSION;
  result.latest_launcher_version = manifest->launcher_version;
  result.launcher_download_url = manifest->launcher_download_url;
  result.launcher_download_sha1 = manifest->launcher_download_sha1;
  result.packs = std::move(manifest->packs);
  return formats::serialize_update_check_result(result);
}

Result<std::string> get_launcher_news(const CatalogueServices& services,
                                      const std::optional<std::string>& pack_id) {
  std::string query(kLauncherNewsPath);
  // Joined with "&" because kLauncherNewsPath already carries a query. The id is percent-encoded,
  // so its characters cannot add parameters of their own.
  if (given(pack_id)) query += "&packId=" + net::percent_encode(*pack_id);
  return try_bases<std::string>(
      services,
      [&](const net::HttpClient& client, const std::string& base,
          std::string& last) -> std::optional<Result<std::string>> {
        auto response = client.send(net::Request::get(base + query));
        if (!response) {
          last = "Could not fetch launcher news: " + response.error();
          return std::nullopt;
        }
        if (!response->head.success()) {
          last = "Launcher news returned HTTP " + net::status_text(response->head.status);
          return std::nullopt;
        }
        // As with the manifest, a 2xx reply whose body cannot be read or parsed fails without
        // trying the other bases.
        if (!response->body)
          return fail("Could not parse launcher news: " + response->body.error());
        auto news = formats::parse_launcher_news(*response->body);
        if (!news) return fail("Could not parse launcher news: " + std::string(net::kDecodeError));
        return formats::write_launcher_news_items(news->items);
      });
}

}  // namespace vesko::downloader
