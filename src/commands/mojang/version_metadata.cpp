#include "commands/mojang/version_metadata.hpp"

#include "commands/downloader/path_rules.hpp"
#include "net/http_client.hpp"
#include "net/http_errors.hpp"

namespace vesko::mojang {

namespace {

using formats::Value;

const std::string* string_at(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  return v ? v->get_if<std::string>() : nullptr;
}

bool is_object(const Value* v) {
  return v && v->get_if<Value::Object>() != nullptr;
}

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
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The library's own name, for messages.
std::string library_name(const Value& library) {
  const std::string* name = string_at(library, "name");
  return name ? *name : std::string("(unnamed)");
}

// A natives jar target: "natives-cache/" and the download's file name.
Result<DownloadTarget> native_target(const Value& library, const std::string& path,
                                     const std::string& url, const Value& download) {
  const std::string_view file = last_component(path);
  if (!downloader::is_plain_name(file)) {
    return fail("Native library " + library_name(library) + " names no plain jar file: \"" + path +
                "\"");
  }
  const std::string* sha1 = string_at(download, "sha1");
  return DownloadTarget{url, "natives-cache/" + std::string(file),
                        sha1 ? std::optional(*sha1) : std::nullopt};
}

Status add_artifact(const Value& library, const Value& artifact,
                    const platform::NativesProfile& profile, VersionDownloads& out) {
  const std::string* path = string_at(artifact, "path");
  const std::string* url = string_at(artifact, "url");
  if (!path || !url) {
    return fail("Library " + library_name(library) +
                " has a download without a path or url in the version metadata");
  }
  const std::string name = library_name(library);
  if (path->find("-sources.") != std::string::npos) return {};
  const std::string native_suffix = ":" + profile.classifier;
  if (name.size() >= native_suffix.size() &&
      name.compare(name.size() - native_suffix.size(), native_suffix.size(), native_suffix) == 0) {
    auto target = native_target(library, *path, *url, artifact);
    if (!target) return std::move(target).take_error();
    out.native_targets.push_back(std::move(*target));
    return {};
  }
  if (name.find(":natives-") != std::string::npos || path->find("-natives-") != std::string::npos) {
    return {};  // natives of another system or architecture
  }
  if (!downloader::safe_relative_path(*path) || path->empty()) {
    return fail("Library path \"" + *path + "\" leaves the libraries folder.");
  }
  const std::string* sha1 = string_at(artifact, "sha1");
  out.library_targets.push_back(
      {*url, "libraries/" + *path, sha1 ? std::optional(*sha1) : std::nullopt});
  return {};
}

Status add_classifier(const Value& library, const Value& classifiers,
                      const platform::NativesProfile& profile, VersionDownloads& out) {
  const Value* entry = classifiers.find(profile.classifier);
  if (!is_object(entry)) return {};
  const std::string* path = string_at(*entry, "path");
  const std::string* url = string_at(*entry, "url");
  if (!path || !url) {
    return fail("Library " + library_name(library) +
                " has a natives download without a path or url in the version metadata");
  }
  auto target = native_target(library, *path, *url, *entry);
  if (!target) return std::move(target).take_error();
  out.native_targets.push_back(std::move(*target));
  return {};
}

}  // namespace

Result<Value> fetch_version_json(const net::Endpoints& endpoints,
                                 const net::ClientSettings& settings, std::string_view version_id) {
  auto client = net::HttpClient::build(settings);
  if (!client) return std::move(client).take_error();
  auto manifest = get_json(*client, net::version_manifest_url(endpoints));
  if (!manifest) return std::move(manifest).take_error();
  const std::string* url = nullptr;
  if (const Value* versions = manifest->find("versions")) {
    if (const auto* list = versions->get_if<Value::Array>()) {
      for (const Value& entry : *list) {
        const std::string* id = string_at(entry, "id");
        if (id && *id == version_id) {
          url = string_at(entry, "url");
          break;
        }
      }
    }
  }
  if (!url) return fail("Version " + std::string(version_id) + " not found");
  return get_json(*client, *url);
}

bool rules_allow(const Value& library, std::string_view os_name) {
  const Value* rules = library.find("rules");
  const auto* list = rules ? rules->get_if<Value::Array>() : nullptr;
  if (!list) return true;
  bool allowed = false;
  for (const Value& rule : *list) {
    if (const Value* os = rule.find("os")) {
      const std::string* name = string_at(*os, "name");
      if (name && *name != os_name) continue;
    }
    const std::string* action = string_at(rule, "action");
    if (action && *action == "allow") allowed = true;
    if (action && *action == "disallow") allowed = false;
  }
  return allowed;
}

Result<VersionDownloads> parse_version_downloads(Value version_json, std::string_view version_id,
                                                 const platform::NativesProfile& profile) {
  const std::string id(version_id);
  VersionDownloads out;
  const Value* downloads = version_json.find("downloads");
  const Value* client = downloads ? downloads->find("client") : nullptr;
  if (!is_object(client)) return fail("Minecraft " + id + " client download is missing");
  const std::string* client_url = string_at(*client, "url");
  if (!client_url) return fail("Minecraft " + id + " client download has no url");
  const std::string* client_sha1 = string_at(*client, "sha1");
  out.client_target = {*client_url, "client.jar",
                       client_sha1 ? std::optional(*client_sha1) : std::nullopt};

  const Value* asset_index = version_json.find("assetIndex");
  if (!is_object(asset_index)) return fail("Minecraft " + id + " asset index is missing");
  const std::string* index_id = string_at(*asset_index, "id");
  if (!index_id) return fail("Asset index id is missing");
  const std::string* index_url = string_at(*asset_index, "url");
  if (!index_url) return fail("Asset index url is missing");
  if (Status plain = downloader::check_plain_name("Asset index id", *index_id); !plain) {
    return std::move(plain).take_error();
  }
  out.asset_index_id = *index_id;
  out.asset_index_url = *index_url;

  if (const Value* libraries = version_json.find("libraries")) {
    if (const auto* list = libraries->get_if<Value::Array>()) {
      for (const Value& library : *list) {
        if (!is_object(&library) || !rules_allow(library, profile.os_name)) continue;
        const Value* lib_downloads = library.find("downloads");
        if (!is_object(lib_downloads)) continue;
        const Value* artifact = lib_downloads->find("artifact");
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
  out.version_json = std::move(version_json);
  return out;
}

}  // namespace vesko::mojang
