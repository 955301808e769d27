#include "fakes/fake_world.hpp"

#include <stdexcept>

#include "commands/java_manager/java_vendor_api.hpp"
#include "core/digest.hpp"
#include "formats/json_value.hpp"
#include "platform/java_runtime_profile.hpp"
#include "support/tar_gz_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace vesko::fakes {
namespace {

namespace fs = std::filesystem;
using formats::Value;

int port_at(const FakeWorld::Options& options, int index) {
  return options.first_port == 0 ? 0 : options.first_port + index;
}

std::string s(std::string_view text) {
  return std::string(text);
}

// The Maven layout of group:artifact:version.
std::string maven_file(std::string_view group, std::string_view artifact,
                       std::string_view version) {
  std::string path(group);
  for (char& c : path) {
    if (c == '.') c = '/';
  }
  return path + "/" + s(artifact) + "/" + s(version) + "/" + s(artifact) + "-" + s(version) +
         ".jar";
}

// The value of `key` in the query of `target` ("" when absent).
std::string query_value(std::string_view target, std::string_view key) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? "" : s(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return "";
}

const std::string* string_member(const Value& value, std::string_view key) {
  const Value* member = value.find(key);
  return member ? member->get_if<std::string>() : nullptr;
}

Reply unauthorized_login() {
  return Reply::json(401, R"({"error":"Invalid login or password."})");
}

struct NewsItem {
  const char* id;
  const char* title;
  const char* description;
  const char* date;
  const char* category;
  std::string_view pack;  // "" for the whole network
};

constexpr NewsItem kNews[] = {
    {"n-4", "Fabric pack 1.0.0 is out", "Performance mods and a fresh welcome screen.",
     "2026-12-14T10:00:00Z", "UPDATE", FakeWorld::kFabricPackId},
    {"n-3", "Forge pack 1.0.0 is out", "The classic Forge pack, rebuilt for 1.20.1.",
     "2026-12-13T10:00:00Z", "UPDATE", FakeWorld::kForgePackId},
    {"n-2", "Fabric weekend event", "Double play-time rewards on the Fabric server.",
     "2026-12-12T10:00:00Z", "EVENT", FakeWorld::kFabricPackId},
    {"n-1", "Welcome to the local world", "Everything here is served from this machine.",
     "2026-12-10T10:00:00Z", "NEWS", ""},
    {"n-0", "Forge server maintenance", "The Forge server restarts on Sunday.",
     "2026-12-09T10:00:00Z", "MAINTENANCE", FakeWorld::kForgePackId},
};

// A 2x2 PNG (the player's avatar).
constexpr unsigned char kAvatarPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
    0x73, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x7b, 0xe6, 0x0c,
    0x03, 0x03, 0xc3, 0xff, 0xff, 0xff, 0x19, 0x18, 0x18, 0x00, 0x3b, 0x8a, 0x07, 0x5d, 0x5e, 0x9b,
    0x0f, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

FakeWorld::FakeWorld(Options options)
    : www(port_at(options, 0)),
      bare(port_at(options, 1)),
      publisher(port_at(options, 2)),
      assets(port_at(options, 3)),
      java_vendor(port_at(options, 4)),
      fabric_meta(port_at(options, 5)),
      fabric_maven(port_at(options, 6)),
      forge_maven(port_at(options, 7)),
      mod_repository(port_at(options, 8)),
      files(port_at(options, 9)),
      options_(std::move(options)) {
  services_ = {
      {"site-www", www.base(), "accounts, catalogue, news, join tokens, play time", &www.server()},
      {"site-bare", bare.base(), "the same site (second base)", &bare.server()},
      {"publisher", publisher.base(), "version manifest and version documents", &publisher},
      {"assets", assets.base(), "game asset objects", &assets},
      {"java-vendor", java_vendor.base(), "Java 17 runtime for this platform", &java_vendor},
      {"fabric-meta", fabric_meta.base(), "Fabric loader profiles", &fabric_meta},
      {"fabric-maven", fabric_maven.base(), "Fabric libraries", &fabric_maven},
      {"forge-maven", forge_maven.base(), "Forge installer", &forge_maven},
      {"mod-repository", mod_repository.base(), "skin loader builds", &mod_repository},
      {"files", files.base(), "pack archives, client jar, libraries, mods, game, runtime", &files},
  };
  if (!options_.game_jar.empty()) {
    game_jar_ = testing::read_file(options_.game_jar);
    if (game_jar_.empty()) throw std::runtime_error("cannot read " + options_.game_jar.string());
  } else {
    game_jar_ = make_jar("placeholder-game.jar", {{"README.txt", "A game that runs nothing.\n"}});
  }
  host_file("/game/vesko-world-game.jar", game_jar_);
  script_publisher();
  script_loaders();
  script_mod_repository();
  script_java_vendor();
  script_catalogue();
  script_site(www);
  script_site(bare);
}

FakeWorld::~FakeWorld() {
  // Servers stop first, so no handler runs while the members it uses go.
  for (auto& service : services_) service.server->stop();
}

net::Endpoints FakeWorld::endpoints() const {
  net::Endpoints e;
  e.site_bases = {www.base(), bare.base()};
  e.version_metadata_base = publisher.base();
  e.asset_object_store_base = assets.base();
  e.java_vendor_api_base = java_vendor.base();
  e.fabric_meta_base = fabric_meta.base();
  e.fabric_maven_base = fabric_maven.base() + "/";
  e.forge_maven_base = forge_maven.base();
  e.modrinth_api_base = mod_repository.base();
  return e;
}

void FakeWorld::observe(Observer observer) {
  auto shared = std::make_shared<Observer>(std::move(observer));
  for (const auto& service : services_) {
    service.server->observe(
        [shared, &service](const RecordedRequest& request, int status, std::size_t bytes) {
          (*shared)(service, request, status, bytes);
        });
  }
}

std::string FakeWorld::host_file(const std::string& path, std::string bytes) {
  Reply reply = Reply::empty(200);
  reply.body = std::move(bytes);
  files.on("GET", path, std::move(reply));
  return files.base() + path;
}

std::string FakeWorld::make_jar(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
  const fs::path path = options_.work_dir / "jars" / name;
  fs::create_directories(path.parent_path());
  std::vector<testing::ZipEntrySpec> specs{
      {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nCreated-By: vesko local world\r\n\r\n"}};
  for (const auto& [entry, data] : entries) specs.emplace_back(entry, data);
  testing::write_zip(path, specs);
  return testing::read_file(path);
}

void FakeWorld::script_site(FakeSite& site) {
  site.script(SiteRoute::login, [](const RecordedRequest& request) {
    auto body = formats::parse_value(request.body);
    if (!body) return unauthorized_login();
    const std::string* identity = string_member(*body, "identity");
    const std::string* password = string_member(*body, "password");
    if (!identity || !password || *password != kPassword ||
        (*identity != kIdentity && *identity != kEmail)) {
      return unauthorized_login();
    }
    return Reply::json(200, FakeAccount::login_reply_json());
  });
  site.script(SiteRoute::playtime, [this](const RecordedRequest& request) {
    if (request.header("authorization") != "Bearer " + s(FakeAccount::kToken)) {
      return Reply::json(401, R"({"error":"Session expired."})");
    }
    auto body = formats::parse_value(request.body);
    const Value* seconds = body ? body->find("durationSeconds") : nullptr;
    const auto* count = seconds ? seconds->get_if<std::uint64_t>() : nullptr;
    if (!count) return Reply::json(400, R"({"error":"durationSeconds is required."})");
    play_seconds_ += *count;
    return Reply::empty(204);
  });
  site.script(SiteRoute::manifest, Reply::json(200, catalogue_));
  site.script(SiteRoute::news, [](const RecordedRequest& request) {
    const std::string pack = query_value(request.target, "packId");
    Value items = Value::array();
    for (const auto& n : kNews) {
      if (!pack.empty() && n.pack != pack && !n.pack.empty()) continue;
      Value item = Value::object();
      item.set("id", n.id);
      item.set("slug", std::string(n.id) + "-news");
      item.set("url", std::string("/news/") + n.id);
      item.set("title", n.title);
      item.set("description", n.description);
      item.set("date", n.date);
      item.set("category", n.category);
      item.set("packId", n.pack.empty() ? Value() : Value(n.pack));
      items.push_back(std::move(item));
      if (items.get_if<Value::Array>()->size() == 4) break;
    }
    Value reply = Value::object();
    reply.set("items", std::move(items));
    return Reply::json(200, formats::write_compact(reply));
  });
  Reply avatar = Reply::empty(200).with_header("Content-Type", "image/png");
  avatar.body.assign(reinterpret_cast<const char*>(kAvatarPng), sizeof(kAvatarPng));
  site.server().on("GET", "/avatars/u-1.png", std::move(avatar));
}

void FakeWorld::script_publisher() {
  // Asset objects of 1 to 8 KiB, each its own bytes.
  Value objects = Value::object();
  std::uint64_t total_size = 0;
  for (int i = 0; i < kAssetObjects; ++i) {
    std::string bytes = "asset " + std::to_string(i) + "\n";
    bytes.resize(1024 * (1 + i % 8), static_cast<char>('a' + i % 26));
    const std::string hash = digest_hex(bytes, Digest::Kind::sha1);
    Value object = Value::object();
    object.set("hash", hash);
    object.set("size", bytes.size());
    total_size += bytes.size();
    const std::string name = i == 0 ? "minecraft/lang/en_us.json"
                                    : "minecraft/sounds/world/sound" + std::to_string(i) + ".ogg";
    objects.set(name, std::move(object));
    Reply reply = Reply::empty(200);
    reply.body = std::move(bytes);
    assets.on("GET", "/" + hash.substr(0, 2) + "/" + hash, std::move(reply));
  }
  Value index = Value::object();
  index.set("objects", std::move(objects));
  const std::string index_json = formats::write_compact(index);
  const std::string index_sha1 = digest_hex(index_json, Digest::Kind::sha1);
  const std::string index_path = "/v1/packages/" + index_sha1 + "/" + s(kAssetIndexId) + ".json";
  publisher.on("GET", index_path, Reply::json(200, index_json));

  const std::string client =
      make_jar("client.jar", {{"version.json", R"({"id":")" + s(kMinecraftVersion) + "\"}\n"},
                              {"assets/minecraft/README.txt", "The local world's game client.\n"}});
  const std::string base_lib =
      make_jar("base.jar", {{"com/example/world/README.txt", "A library of the game.\n"}});
  const std::string natives_linux = make_jar("natives-linux.jar", {{"liblwjgl.so", "ELF?"}});
  const std::string natives_windows = make_jar("natives-windows.jar", {{"lwjgl.dll", "MZ?"}});

  Value libraries = Value::array();
  const auto add_library = [&](const std::string& name, const std::string& path,
                               const std::string& bytes) {
    Value artifact = Value::object();
    artifact.set("path", path);
    artifact.set("sha1", digest_hex(bytes, Digest::Kind::sha1));
    artifact.set("size", bytes.size());
    artifact.set("url", host_file("/libraries/" + path, bytes));
    Value downloads = Value::object();
    downloads.set("artifact", std::move(artifact));
    Value library = Value::object();
    library.set("downloads", std::move(downloads));
    library.set("name", name);
    libraries.push_back(std::move(library));
  };
  add_library("com.example.world:base:1.0", maven_file("com.example.world", "base", "1.0"),
              base_lib);
  add_library("org.lwjgl:lwjgl:3.3.1:natives-linux",
              "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar", natives_linux);
  add_library("org.lwjgl:lwjgl:3.3.1:natives-windows",
              "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar", natives_windows);

  Value client_download = Value::object();
  client_download.set("sha1", digest_hex(client, Digest::Kind::sha1));
  client_download.set("size", client.size());
  client_download.set("url", host_file("/client/" + s(kMinecraftVersion) + "/client.jar", client));
  Value downloads = Value::object();
  downloads.set("client", std::move(client_download));
  Value asset_index = Value::object();
  asset_index.set("id", kAssetIndexId);
  asset_index.set("sha1", index_sha1);
  asset_index.set("size", index_json.size());
  asset_index.set("totalSize", total_size);
  asset_index.set("url", publisher.base() + index_path);
  Value version = Value::object();
  version.set("assetIndex", std::move(asset_index));
  version.set("assets", kAssetIndexId);
  version.set("downloads", std::move(downloads));
  version.set("id", kMinecraftVersion);
  version.set("libraries", std::move(libraries));
  version.set("mainClass", "net.minecraft.client.main.Main");
  version.set("type", "release");
  const std::string version_json = formats::write_compact(version);
  const std::string version_path = "/v1/packages/" + digest_hex(version_json, Digest::Kind::sha1) +
                                   "/" + s(kMinecraftVersion) + ".json";
  publisher.on("GET", version_path, Reply::json(200, version_json));

  Value entry = Value::object();
  entry.set("id", kMinecraftVersion);
  entry.set("sha1", digest_hex(version_json, Digest::Kind::sha1));
  entry.set("type", "release");
  entry.set("url", publisher.base() + version_path);
  Value versions = Value::array();
  versions.push_back(std::move(entry));
  Value latest = Value::object();
  latest.set("release", kMinecraftVersion);
  latest.set("snapshot", kMinecraftVersion);
  Value manifest = Value::object();
  manifest.set("latest", std::move(latest));
  manifest.set("versions", std::move(versions));
  publisher.on("GET", "/mc/game/version_manifest_v2.json",
               Reply::json(200, formats::write_compact(manifest)));
}

void FakeWorld::script_loaders() {
  const std::string loader_path = maven_file("net.fabricmc", "fabric-loader", kFabricLoaderVersion);
  const std::string intermediary_path =
      maven_file("net.fabricmc", "intermediary", kMinecraftVersion);
  const std::string intermediary =
      make_jar("intermediary.jar", {{"mappings/mappings.tiny", "tiny\t2\t0\tofficial\n"}});
  for (const auto& [path, bytes] :
       {std::pair{loader_path, game_jar_}, std::pair{intermediary_path, intermediary}}) {
    Reply reply = Reply::empty(200);
    reply.body = bytes;
    fabric_maven.on("GET", "/" + path, std::move(reply));
  }
  Value libraries = Value::array();
  for (const auto& [name, bytes] :
       {std::pair<std::string, const std::string*>{
            "net.fabricmc:fabric-loader:" + s(kFabricLoaderVersion), &game_jar_},
        std::pair<std::string, const std::string*>{
            "net.fabricmc:intermediary:" + s(kMinecraftVersion), &intermediary}}) {
    Value library = Value::object();
    library.set("name", name);
    library.set("sha1", digest_hex(*bytes, Digest::Kind::sha1));
    library.set("url", fabric_maven.base() + "/");
    libraries.push_back(std::move(library));
  }
  Value profile = Value::object();
  profile.set("id", "fabric-loader-" + s(kFabricLoaderVersion) + "-" + s(kMinecraftVersion));
  profile.set("inheritsFrom", kMinecraftVersion);
  profile.set("libraries", std::move(libraries));
  profile.set("mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient");
  profile.set("type", "release");
  fabric_meta.on("GET",
                 "/v2/versions/loader/" + s(kMinecraftVersion) + "/" + s(kFabricLoaderVersion) +
                     "/profile/json",
                 Reply::json(200, formats::write_compact(profile)));

  // The Forge installer at its repository address (the game jar installs itself).
  const std::string coordinate = s(kMinecraftVersion) + "-" + s(kForgeLoaderVersion);
  Reply installer = Reply::empty(200);
  installer.body = game_jar_;
  forge_maven.on(
      "GET", "/net/minecraftforge/forge/" + coordinate + "/forge-" + coordinate + "-installer.jar",
      std::move(installer));
}

void FakeWorld::script_mod_repository() {
  struct Build {
    std::string loader;
    std::string url;
    std::string filename;
    std::string sha1;
  };
  std::vector<Build> builds;
  for (const auto& [loader, filename] :
       {std::pair{"fabric", "CustomSkinLoader_Fabric-14.20.jar"},
        std::pair{"forge", "CustomSkinLoader_ForgeV2-14.20.jar"}}) {
    const std::string jar = make_jar(
        filename,
        {{"customskinloader/README.txt", std::string("Skin loader for ") + loader + ".\n"}});
    builds.push_back({loader, host_file(std::string("/mods/") + filename, jar), filename,
                      digest_hex(jar, Digest::Kind::sha1)});
  }
  mod_repository.on("GET", "/v2/project/idMHQ4n2/version", [builds](const RecordedRequest& r) {
    Value versions = Value::array();
    for (const auto& build : builds) {
      if (query_value(r.target, "loaders") != "[%22" + build.loader + "%22]") continue;
      if (query_value(r.target, "game_versions") != "[%22" + s(kMinecraftVersion) + "%22]") {
        continue;
      }
      Value hashes = Value::object();
      hashes.set("sha1", build.sha1);
      Value file = Value::object();
      file.set("filename", build.filename);
      file.set("hashes", std::move(hashes));
      file.set("primary", true);
      file.set("url", build.url);
      Value files = Value::array();
      files.push_back(std::move(file));
      Value version = Value::object();
      version.set("files", std::move(files));
      version.set("game_versions", Value(Value::Array{Value(kMinecraftVersion)}));
      version.set("loaders", Value(Value::Array{Value(build.loader)}));
      version.set("version_number", "14.20");
      versions.push_back(std::move(version));
    }
    return Reply::json(200, formats::write_compact(versions));
  });
}

std::optional<FakeWorld::Runtime> FakeWorld::runtime() {
  std::lock_guard lock(runtime_mutex_);
  if (runtime_) return *runtime_;
  runtime_.emplace();
  if (options_.java_home.empty()) return std::nullopt;
  const platform::JavaRuntimeProfile profile = platform::host_java_runtime_profile();
  Runtime r;
  r.name = "OpenJDK17U-jre_" + profile.architecture + "_" + profile.os + "_hotspot.tar.gz";
  const fs::path archive = options_.work_dir / r.name;
  testing::write_tar_gz_folder(archive, options_.java_home, "jdk-17-jre",
                               {"bin", "conf", "lib", "release"});
  std::string bytes = testing::read_file(archive);
  Digest d(Digest::Kind::sha256);
  d.update(bytes);
  r.checksum = d.hex();
  r.size = bytes.size();
  host_file("/java/" + r.name, std::move(bytes));
  runtime_ = r;
  return r;
}

void FakeWorld::script_java_vendor() {
  java_vendor.on("GET", s(java_manager::kLatestJava17Path), [this](const RecordedRequest& request) {
    const platform::JavaRuntimeProfile profile = platform::host_java_runtime_profile();
    // Only this platform's query has a runtime; any other gets none.
    if (request.target != java_manager::latest_java17_url("", profile)) {
      return Reply::json(200, "[]");
    }
    const std::optional<Runtime> r = runtime();
    if (!r) return Reply::json(200, "[]");
    Value package = Value::object();
    package.set("checksum", r->checksum);
    package.set("link", files.base() + "/java/" + r->name);
    package.set("name", r->name);
    package.set("size", r->size);
    Value binary = Value::object();
    binary.set("architecture", profile.architecture);
    binary.set("image_type", profile.image_type);
    binary.set("os", profile.os);
    binary.set("package", std::move(package));
    Value version = Value::object();
    version.set("major", 17);
    Value asset = Value::object();
    asset.set("binary", std::move(binary));
    asset.set("version", std::move(version));
    return Reply::json(200, formats::write_compact(Value(Value::Array{std::move(asset)})));
  });
}

void FakeWorld::script_catalogue() {
  Value packs = Value::array();
  const auto add_pack = [&](std::string_view id, std::string name, std::string loader,
                            std::string_view loader_version, std::string description,
                            std::vector<std::string> mods) {
    std::vector<testing::ZipEntrySpec> entries{{"mods/", ""}};
    for (const auto& mod : mods) {
      entries.emplace_back("mods/" + mod,
                           make_jar(s(id) + "-" + mod, {{"fabric.mod.json", "{}\n"}}));
    }
    entries.emplace_back("config/" + s(id) + ".toml", "welcome = true\n");
    const fs::path zip = options_.work_dir / "packs" / (s(id) + ".zip");
    fs::create_directories(zip.parent_path());
    testing::write_zip(zip, entries);
    std::string bytes = testing::read_file(zip);
    Value pack = Value::object();
    pack.set("id", id);
    pack.set("name", std::move(name));
    pack.set("version", "1.0.0");
    pack.set("minecraftVersion", kMinecraftVersion);
    pack.set("loader", std::move(loader));
    pack.set("loaderVersion", loader_version);
    pack.set("modCount", mods.size());
    pack.set("totalSizeBytes", bytes.size());
    pack.set("description", std::move(description));
    pack.set("archiveSha1", digest_hex(bytes, Digest::Kind::sha1));
    pack.set("archiveUrl", host_file("/packs/" + s(id) + "/mods.zip", std::move(bytes)));
    return pack;
  };
  packs.push_back(add_pack(kFabricPackId, "Vesko Fabric", "fabric", kFabricLoaderVersion,
                           "A light Fabric pack: performance mods and a welcome screen.",
                           {"vesko-welcome-1.0.jar", "vesko-hud-1.0.jar"}));
  Value forge = add_pack(kForgePackId, "Vesko Forge", "forge", kForgeLoaderVersion,
                         "The classic Forge pack.", {"vesko-forge-welcome-1.0.jar"});
  forge.set("forgeVersionId", kForgeVersionId);
  forge.set("forgeInstallerSha1", digest_hex(game_jar_, Digest::Kind::sha1));
  packs.push_back(std::move(forge));
  Value catalogue = Value::object();
  catalogue.set("launcherVersion", kLauncherVersion);
  catalogue.set("packs", std::move(packs));
  catalogue_ = formats::write_compact(catalogue);
}

}  // namespace vesko::fakes
