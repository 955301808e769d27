/*
 * Dresses a FakeWorld as a complete local environment for the launcher. The constructor publishes
 * a game version, loader files, skin-loader builds and two pack archives, then scripts both site
 * bases (login, play time, news, avatar) and the Java vendor route on the file host. Handlers
 * capture `this` and share play_seconds_ and the lazily packed runtime, so the destructor stops
 * every server before those members go away. endpoints() and services() report the world's
 * addresses with the vendor base redirected to the file host. observe() fans one observer out to
 * all three servers, labelling each request with its service.
 */
#include "fakes/local_world.hpp"

#include "commands/java_manager/java_vendor_api.hpp"
#include "core/digest.hpp"
#include "formats/json_value.hpp"
#include "platform/java_runtime_profile.hpp"
#include "support/tar_gz_writer.hpp"
#include "support/temp_dir.hpp"

namespace vesko::fakes {
namespace {

namespace fs = std::filesystem;
using formats::Value;

// Copies a string_view into an owned string, for concatenation and for members that need
// std::string.
std::string s(std::string_view text) {
  return std::string(text);
}

// The value of `key` in the query of `target` ("" when absent).
std::string query_value(std::string_view target, std::string_view key) {
  // A target without '?' has no query, so every key is absent.
  const auto q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    // Compares the whole name before '=', so "pack" does not match "packId". The first pair with
    // the key wins, a key without '=' gives "", and values come back as written, with no
    // percent-decoding.
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? "" : s(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return "";
}

// Null when the member is missing or is not a string; login treats either case as a failed
// sign-in.
const std::string* string_member(const Value& value, std::string_view key) {
  const Value* member = value.find(key);
  return member ? member->get_if<std::string>() : nullptr;
}

Reply unauthorized_login() {
  return Reply::json(401, R"({"error":"Invalid login or password."})");
}

// The vendor's API lives under this prefix on the file host; endpoints() and the route
// registration must agree on it.
constexpr std::string_view kJavaVendorPath = "/java-vendor";

struct NewsItem {
  const char* id;
  const char* title;
  const char* description;
  const char* date;
  const char* category;
  // An empty pack marks an item for the whole network: it is served with every pack's news and
  // sent with a null packId.
  std::string_view pack;  // "" for the whole network
};

constexpr NewsItem kNews[] = {
    {"n-4", "Fabric pack 1.0.0 is out", "Performance mods and a fresh welcome screen.",
     "2026-12-14T10:00:00Z", "UPDATE", LocalWorld::kFabricPackId},
    {"n-3", "Forge pack 1.0.0 is out", "The classic Forge pack, rebuilt for 1.20.1.",
     "2026-12-13T10:00:00Z", "UPDATE", LocalWorld::kForgePackId},
    {"n-2", "Fabric weekend event", "Double play-time rewards on the Fabric server.",
     "2026-12-12T10:00:00Z", "EVENT", LocalWorld::kFabricPackId},
    {"n-1", "Welcome to the local world", "Everything here is served from this machine.",
     "2026-12-10T10:00:00Z", "NEWS", ""},
    {"n-0", "Forge server maintenance", "The Forge server restarts on Sunday.",
     "2026-12-09T10:00:00Z", "MAINTENANCE", LocalWorld::kForgePackId},
};

// A 2x2 PNG (the player's avatar).
constexpr unsigned char kAvatarPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
    0x73, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x7b, 0xe6, 0x0c,
    0x03, 0x03, 0xc3, 0xff, 0xff, 0xff, 0x19, 0x18, 0x18, 0x00, 0x3b, 0x8a, 0x07, 0x5d, 0x5e, 0x9b,
    0x0f, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

// options_ is declared before world_, so the world_ initializer reads the moved-in first_port, not
// the moved-from parameter.
LocalWorld::LocalWorld(Options options)
    : options_(std::move(options)), world_(std::make_unique<FakeWorld>(options_.first_port)) {
  const std::string mc(kMinecraftVersion);
  world_->add_game_version({.id = mc,
                            .asset_index_id = "5",
                            .libraries = 2,
                            .asset_objects = kAssetObjects,
                            .asset_object_size = kAssetObjectSize});
  // The fake game's jar is served as the Fabric loader library, so a Fabric install ends up
  // running the fake game.
  world_->add_fabric_loader(mc, s(kFabricLoaderVersion), testing::read_file(VESKO_FAKE_GAME_JAR));
  world_->add_forge_installer(mc, s(kForgeLoaderVersion));
  world_->add_skin_loader(mc, "fabric");
  world_->add_skin_loader(mc, "forge");
  // pack() publishes each archive on the world, so the packs can only be built once world_ exists.
  world_->set_packs({pack(kFabricPackId, "Vesko Fabric", "fabric", kFabricLoaderVersion,
                          "A light Fabric pack: performance mods and a welcome screen.",
                          {"vesko-welcome-1.0.jar", "vesko-hud-1.0.jar"}),
                     pack(kForgePackId, "Vesko Forge", "forge", kForgeLoaderVersion,
                          "The classic Forge pack.", {"vesko-forge-welcome-1.0.jar"})});
  // Both site bases get the same scripts, so either one accepts logins and adds to the one
  // play-time total.
  script_site(world_->site().www);
  script_site(world_->site().bare);
  script_java_vendor();
  world_->set_asset_delay(options_.asset_delay);
}

LocalWorld::~LocalWorld() {
  // Servers stop first, so no handler runs while what it uses goes away.
  world_->site().www.server().stop();
  world_->site().bare.server().stop();
  world_->files().stop();
}

net::Endpoints LocalWorld::endpoints() const {
  // Everything but the vendor base comes from the world; the vendor is redirected to the file host
  // under kJavaVendorPath, where script_java_vendor registers its route.
  net::Endpoints e = world_->endpoints();
  e.java_vendor_api_base = world_->files().base() + s(kJavaVendorPath);
  return e;
}

std::vector<LocalWorld::Service> LocalWorld::services() const {
  const net::Endpoints e = endpoints();
  return {
      {"site-www", e.site_bases[0], "accounts, catalogue, news, join tokens, play time"},
      {"site-bare", e.site_bases[1], "the same site (second base)"},
      {"publisher", e.version_metadata_base, "version manifest, version document, asset index"},
      {"assets", e.asset_object_store_base, "game asset objects"},
      {"java-vendor", e.java_vendor_api_base, "Java 17 runtime for this platform"},
      {"fabric-meta", e.fabric_meta_base, "Fabric loader profiles"},
      {"fabric-maven", e.fabric_maven_base, "Fabric libraries (the loader is the fake game)"},
      {"forge-maven", e.forge_maven_base, "Forge installer (installs the fake game)"},
      {"mod-repository", e.modrinth_api_base, "skin loader builds"},
      {"files", world_->files().base(), "pack archives, client jar, libraries, Java runtime"},
  };
}

std::string_view LocalWorld::file_host_service(std::string_view path) {
  struct Prefix {
    std::string_view prefix;
    std::string_view service;
  };
  // The prefixes do not overlap, so the first match is the only one: "/objects/ab/ab12" maps to
  // "assets", and "/files/packs/x.zip" matches nothing.
  constexpr Prefix kPrefixes[] = {
      {"/objects/", "assets"},
      {"/fabric-meta/", "fabric-meta"},
      {"/fabric-maven/", "fabric-maven"},
      {"/forge-maven/", "forge-maven"},
      {"/modrinth/", "mod-repository"},
      {"/java-vendor/", "java-vendor"},
      {"/mc/", "publisher"},
      {"/indexes/", "publisher"},
  };
  for (const auto& p : kPrefixes) {
    if (path.starts_with(p.prefix)) return p.service;
  }
  // Publisher documents served at "/v1/….json" carry no prefix of their own; any other path counts
  // as the plain "files" host.
  if (path.starts_with("/v1/") && path.ends_with(".json")) return "publisher";
  return "files";
}

void LocalWorld::observe(Observer observer) {
  // One shared copy of the observer is called by all three servers' callbacks, and stays alive as
  // long as any of them holds it.
  auto shared = std::make_shared<Observer>(std::move(observer));
  world_->site().www.server().observe(
      [shared](const RecordedRequest& r, int status, std::size_t bytes) {
        (*shared)("site-www", r, status, bytes);
      });
  world_->site().bare.server().observe(
      [shared](const RecordedRequest& r, int status, std::size_t bytes) {
        (*shared)("site-bare", r, status, bytes);
      });
  world_->files().observe([shared](const RecordedRequest& r, int status, std::size_t bytes) {
    (*shared)(file_host_service(r.path), r, status, bytes);
  });
}

formats::LauncherPack LocalWorld::pack(std::string_view id, std::string name, std::string loader,
                                       std::string_view loader_version, std::string description,
                                       const std::vector<std::string>& mods) {
  // A whole-instance archive: the mods and config files, among them the
  // game's settings (the fake game reads them from the instance's config
  // folder: whose join token to ask for and how long to play).
  std::vector<std::pair<std::string, std::string>> entries;
  // Each mod becomes a small text entry under mods/. The fabric pack, for example, has two mods
  // plus two config files, four entries in all.
  for (const auto& mod : mods) entries.emplace_back("mods/" + mod, "mod " + mod);
  entries.emplace_back("config/" + s(id) + ".toml", "welcome = true\n");
  // The fake game reads these settings: the nickname whose join token it asks for, how long it
  // runs before exiting (kPlayMillis), and the exit code it returns.
  entries.emplace_back("config/fake-game.properties",
                       "joinNickname=" + s(kIdentity) +
                           "\nliveMillis=" + std::to_string(kPlayMillis) + "\nexitCode=0\n");
  const PublishedFile archive = world_->publish_zip("/files/packs/" + s(id) + ".zip", entries);
  formats::LauncherPack p;
  p.id = s(id);
  p.name = std::move(name);
  p.version = "1.0.0";
  p.minecraft_version = s(kMinecraftVersion);
  p.loader = std::move(loader);
  p.loader_version = s(loader_version);
  p.mod_count = static_cast<std::uint32_t>(mods.size());
  // The size and the sha1 come from the published archive, so the catalogue always matches the
  // bytes the file host serves.
  p.total_size_bytes = archive.size;
  p.description = std::move(description);
  p.archive_url = archive.url;
  p.archive_sha1 = archive.sha1;
  p.archive_type = "instance";
  return p;
}

void LocalWorld::script_site(FakeSite& site) {
  site.script(SiteRoute::login, [](const RecordedRequest& request) {
    auto body = formats::parse_value(request.body);
    // A body that does not parse is answered as a failed login (401), not as a bad request.
    if (!body) return unauthorized_login();
    const std::string* identity = string_member(*body, "identity");
    const std::string* password = string_member(*body, "password");
    // Accepts only kPassword paired with kIdentity or kEmail; any other pair, or a missing or
    // non-string member, gets 401.
    if (!identity || !password || *password != kPassword ||
        (*identity != kIdentity && *identity != kEmail)) {
      return unauthorized_login();
    }
    return Reply::json(200, FakeAccount::login_reply_json());
  });
  site.script(SiteRoute::playtime, [this](const RecordedRequest& request) {
    // The header must equal "Bearer " plus the token exactly; the check runs before the body is
    // read, so a bad token is always 401.
    if (request.header("authorization") != "Bearer " + s(FakeAccount::kToken)) {
      return Reply::json(401, R"({"error":"Session expired."})");
    }
    auto body = formats::parse_value(request.body);
    const Value* seconds = body ? body->find("durationSeconds") : nullptr;
    // A durationSeconds that the parsed value does not hold as std::uint64_t is rejected with 400
    // and adds nothing.
    const auto* count = seconds ? seconds->get_if<std::uint64_t>() : nullptr;
    if (!count) return Reply::json(400, R"({"error":"durationSeconds is required."})");
    // play_seconds_ is atomic, so reports arriving at both bases at once are all counted.
    play_seconds_ += *count;
    return Reply::empty(204);
  });
  site.script(SiteRoute::news, [](const RecordedRequest& request) {
    const std::string pack = query_value(request.target, "packId");
    Value items = Value::array();
    for (const auto& n : kNews) {
      // With a packId, an item is kept if it is network-wide or belongs to that pack.
      // "vesko-fabric" gets n-4, n-2 and n-1; "vesko-forge" gets n-3, n-1 and n-0.
      if (!pack.empty() && !n.pack.empty() && n.pack != pack) continue;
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
      // At most four items are returned: with no packId, n-4 to n-1 are served and n-0 is dropped.
      if (items.get_if<Value::Array>()->size() == 4) break;
    }
    Value reply = Value::object();
    reply.set("items", std::move(items));
    return Reply::json(200, formats::write_compact(reply));
  });
  Reply avatar = Reply::empty(200).with_header("Content-Type", "image/png");
  avatar.body.assign(reinterpret_cast<const char*>(kAvatarPng), sizeof(kAvatarPng));
  // The avatar is a fixed reply built once per site and given to the server by value.
  site.server().on("GET", "/avatars/u-1.png", std::move(avatar));
}

std::optional<LocalWorld::Runtime> LocalWorld::runtime() {
  std::lock_guard lock(runtime_mutex_);
  // The outer optional records that the packing step already ran, and the inner one holds its
  // answer, which is also cached when it is "none". The mutex makes concurrent first requests pack
  // only once.
  if (runtime_) return *runtime_;
  runtime_.emplace();
  if (options_.java_home.empty()) return std::nullopt;
  const platform::JavaRuntimeProfile profile = platform::host_java_runtime_profile();
  Runtime r;
  // The archive name is built from the host's architecture and OS, and it also forms part of the
  // download link that script_java_vendor gives out.
  r.name = "OpenJDK17U-jre_" + profile.architecture + "_" + profile.os + "_hotspot.tar.gz";
  const fs::path archive = options_.work_dir / r.name;
  // Only bin, conf, lib and release are packed, under a single top folder "jdk-17-jre"; anything
  // else in the home, such as include, is left out.
  testing::write_tar_gz_folder(archive, options_.java_home, "jdk-17-jre",
                               {"bin", "conf", "lib", "release"});
  const std::string bytes = testing::read_file(archive);
  // The checksum is the sha256 of the exact bytes then published, which is what the downloader can
  // verify against.
  r.checksum = digest_hex(bytes, Digest::Kind::sha256);
  r.size = bytes.size();
  world_->publish("/files/java/" + r.name, bytes);
  runtime_ = r;
  return r;
}

void LocalWorld::script_java_vendor() {
  world_->files().on(
      "GET", s(kJavaVendorPath) + s(java_manager::kLatestJava17Path),
      [this](const RecordedRequest& request) {
        const platform::JavaRuntimeProfile profile = platform::host_java_runtime_profile();
        // Only this platform's query has a runtime; any other gets none.
        if (request.target != java_manager::latest_java17_url(kJavaVendorPath, profile)) {
          return Reply::json(200, "[]");
        }
        const std::optional<Runtime> r = runtime();
        // An empty list when no java_home was given, the same answer an unsupported platform gets.
        if (!r) return Reply::json(200, "[]");
        Value package = Value::object();
        package.set("checksum", r->checksum);
        package.set("link", world_->files().base() + "/files/java/" + r->name);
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
        // The reply is a one-element array: an asset with binary.package (checksum, link, name,
        // size) and version.major 17.
        return Reply::json(200, formats::write_compact(Value(Value::Array{std::move(asset)})));
      });
}

}  // namespace vesko::fakes
