/*
 * Reads the publisher's version metadata into the download lists an install needs.
 * fetch_version_json gets the version manifest, finds the entry whose id matches and fetches that
 * entry's document. parse_version_downloads then takes from it the client jar, the asset index id
 * and url, and, for each library the rules allow on the profile's system, class path jars under
 * libraries/ and natives jars under natives-cache/. The first malformed entry stops the parse with
 * a message naming the library.
 */
#include "commands/mojang/version_metadata.hpp"

#include <optional>

#include "commands/downloader/path_rules.hpp"
#include "commands/mojang/version_rules.hpp"
#include "net/http_client.hpp"
#include "net/http_errors.hpp"

namespace vesko::mojang {

namespace {

using formats::is_object;
using formats::Value;

// Transport, body and JSON failures each end the call; a body that does not parse gives the
// generic net::kDecodeError text, not the parser's own.
Result<Value> get_json(const net::HttpClient& client, const std::string& url) {
  auto response = client.send(net::Request::get(url));
  if (!response) return std::move(response).take_error();
  if (!response->body) return std::move(response->body).take_error();
  auto value = formats::parse_value(*response->body);
  if (!value) return fail(std::string(net::kDecodeError));
  return value;
}

// The last "/"-separated part of a download path.
std::string_view last_component(std::string_view path) {
  const auto slash = path.find_last_of('/');
  // For "a/b/c.jar" this gives "c.jar"; a path without a slash is returned whole.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A text member of a download: its string, the empty text when present with
// another value (null included), none when missing.
std::optional<std::string> text_or_empty(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  if (!v) return std::nullopt;
  const std::string* text = v->get_if<std::string>();
  // For {"url": null} the answer is an empty string, and for a missing "url" it is none; only the
  // missing key makes callers fail.
  return text ? *text : std::string();
}

// The library's own name, for messages.
std::string library_name(const Value& library) {
  const std::string* name = library.find_string("name");
  return name ? *name : std::string("(unnamed)");
}

// What a library's download names: its path, and its url and SHA-1 as
// texts. A url or SHA-1 that is not a string is the empty text, so the
// download of a file whose digest is not known fails its check; a missing
// key fails here.
struct LibraryDownload {
  std::string path;
  std::string url;
  std::string sha1;
};

Result<LibraryDownload> library_download(const Value& library, const Value& download,
                                         std::string_view kind) {
  const std::string* path = download.find_string("path");
  std::optional<std::string> url = text_or_empty(download, "url");
  // path must be a string, but url only has to be present; a url that is not a string becomes
  // empty.
  if (!path || !url) {
    return fail("Library " + library_name(library) + " has " + std::string(kind) +
                " without a path or url in the version metadata");
  }
  std::optional<std::string> sha1 = text_or_empty(download, "sha1");
  if (!sha1) {
    return fail("Library " + library_name(library) + " has " + std::string(kind) +
                " without a sha1 in the version metadata");
  }
  return LibraryDownload{*path, std::move(*url), std::move(*sha1)};
}

// A natives jar target: "natives-cache/" and the download's file name.
Result<DownloadTarget> native_target(const Value& library, const LibraryDownload& download) {
  // Only the file name is kept, so a natives jar with path a/b/x.jar is stored as
  // natives-cache/x.jar and the folders of its path are dropped.
  const std::string_view file = last_component(download.path);
  if (!downloader::is_plain_name(file)) {
    return fail("Native library " + library_name(library) + " names no plain jar file: \"" +
                download.path + "\"");
  }
  return DownloadTarget{download.url, "natives-cache/" + std::string(file), download.sha1};
}

Status add_native(const Value& library, const LibraryDownload& download, VersionDownloads& out) {
  auto target = native_target(library, download);
  if (!target) return std::move(target).take_error();
  out.native_targets.push_back(std::move(*target));
  return {};
}

Status add_artifact(const Value& library, const Value& artifact,
                    const platform::NativesProfile& profile, VersionDownloads& out) {
  // What is skipped is not held to the keys of what is fetched.
  const std::string* path = artifact.find_string("path");
  const std::string name = library_name(library);
  // A path containing "-sources." is skipped before any key is checked, even when the rest of the
  // artifact is malformed.
  if (path && path->find("-sources.") != std::string::npos) return {};
  // A library is native when its name ends in ":" plus the profile's classifier; for the
  // classifier natives-linux, "g:a:1.0:natives-linux" matches.
  const std::string native_suffix = ":" + profile.classifier;
  const bool native =
      name.size() >= native_suffix.size() &&
      name.compare(name.size() - native_suffix.size(), native_suffix.size(), native_suffix) == 0;
  // Natives of other systems, sources and documentation: no class path jar.
  if (!native && !library_jar_path(library, profile.os_name)) return {};
  auto download = library_download(library, artifact, "a download");
  if (!download) return std::move(download).take_error();
  // A native artifact goes to natives-cache without the library path check that class path jars
  // get.
  if (native) return add_native(library, *download, out);
  if (Status inside = downloader::check_library_path(download->path); !inside) return inside;
  // Class path jars keep their full path under libraries/, once check_library_path accepts it.
  out.library_targets.push_back({download->url, "libraries/" + download->path, download->sha1});
  return {};
}

Status add_classifier(const Value& library, const Value& classifiers,
                      const platform::NativesProfile& profile, VersionDownloads& out) {
  const Value* entry = classifiers.find(profile.classifier);
  // A library with no entry for this classifier, or with an entry that is not an object, adds
  // nothing and is not an error.
  if (!is_object(entry)) return {};
  auto download = library_download(library, *entry, "a natives download");
  if (!download) return std::move(download).take_error();
  return add_native(library, *download, out);
}

}  // namespace

Result<Value> fetch_version_json(const net::Endpoints& endpoints,
                                 const net::ClientSettings& settings, std::string_view version_id) {
  auto client = net::HttpClient::build(settings);
  if (!client) return std::move(client).take_error();
  auto manifest = get_json(*client, net::version_manifest_url(endpoints));
  if (!manifest) return std::move(manifest).take_error();
  const std::string* url = nullptr;
  // A missing or non-array versions list gives "Version {id} not found", as does an id that no
  // entry has. The first matching entry wins, and one whose url is not a string also ends as not
  // found.
  if (const Value* versions = manifest->find("versions")) {
    if (const auto* list = versions->get_if<Value::Array>()) {
      for (const Value& entry : *list) {
        const std::string* id = entry.find_string("id");
        if (id && *id == version_id) {
          url = entry.find_string("url");
          break;
        }
      }
    }
  }
  if (!url) return fail("Version " + std::string(version_id) + " not found");
  return get_json(*client, *url);
}

Result<VersionDownloads> parse_version_downloads(Value version_json, std::string_view version_id,
                                                 const platform::NativesProfile& profile) {
  const std::string id(version_id);
  VersionDownloads out;
  const Value* downloads = version_json.find("downloads");
  const Value* client = downloads ? downloads->find("client") : nullptr;
  if (!is_object(client)) return fail("Minecraft " + id + " client download is missing");
  std::optional<std::string> client_url = text_or_empty(*client, "url");
  if (!client_url) return fail("Minecraft " + id + " client download has no url");
  // A client digest that is not a string (null) means no check; a missing one
  // is an incomplete document.
  const Value* client_sha1 = client->find("sha1");
  if (!client_sha1) return fail("Minecraft " + id + " client download has no sha1");
  const std::string* client_sha1_text = client_sha1->get_if<std::string>();
  out.client_target = {std::move(*client_url), "client.jar",
                       client_sha1_text ? std::optional(*client_sha1_text) : std::nullopt};

  const Value* asset_index = version_json.find("assetIndex");
  if (!is_object(asset_index)) return fail("Minecraft " + id + " asset index is missing");
  const std::string* index_id = asset_index->find_string("id");
  if (!index_id) return fail("Asset index id is missing");
  const std::string* index_url = asset_index->find_string("url");
  if (!index_url) return fail("Asset index url is missing");
  // The index id later becomes a file name (indexes/{id}.json in download_assets), so it must be a
  // plain name; the url is stored as given.
  if (Status plain = downloader::check_plain_name("Asset index id", *index_id); !plain) {
    return std::move(plain).take_error();
  }
  out.asset_index_id = *index_id;
  out.asset_index_url = *index_url;

  if (const Value* libraries = version_json.find("libraries")) {
    if (const auto* list = libraries->get_if<Value::Array>()) {
      for (const Value& library : *list) {
        // Entries that are not objects, or that the rules exclude for this system, are skipped
        // silently, as are libraries without a downloads object.
        if (!is_object(&library) || !library_rules_allow(library, profile.os_name)) continue;
        const Value* lib_downloads = library.find("downloads");
        if (!is_object(lib_downloads)) continue;
        const Value* artifact = lib_downloads->find("artifact");
        // A library may yield both an artifact target and a classifier native; both are tried,
        // artifact first.
        if (is_object(artifact)) {
          if (Status s = add_artifact(library, *artifact, profile, out); !s) {
            return std::move(s).take_error();
          }
        }
        const Value* classifiers = lib_downloads->find("classifiers");
        if (is_object(classifiers)) {
          if (Status s = add_classifier(library, *classifiers, profile, out); !s) {
            return std::move(s).take_error();
          }
        }
      }
    }
  }
  // The document moves into the result only after every check has passed, so a failure returns no
  // partial lists.
  out.version_json = std::move(version_json);
  return out;
}

}  // namespace vesko::mojang
