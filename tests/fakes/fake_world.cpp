/*
 * Builds the fake world's content on demand: each add_ or publish call makes real bytes (text,
 * zips written to a scratch directory, JSON documents), registers them on the file host under the
 * bases endpoints() hands out, and returns their address, SHA-1 and size. Later documents embed
 * those results, so the version file lists the URLs and hashes of its client jar, libraries and
 * asset index, and the catalogue lists pack archives with theirs. Asset object routes also count
 * requests and the most open at once through atomics, since handlers run on server threads.
 */
#include "fakes/fake_world.hpp"

#include <thread>

#include "core/digest.hpp"
#include "core/launcher_version.hpp"
#include "formats/json_value.hpp"
#include "support/zip_writer.hpp"

namespace vesko::fakes {

using formats::Value;

std::string sha1_hex(std::string_view bytes) {
  return digest_hex(bytes, Digest::Kind::sha1);
}

FakeWorld::FakeWorld() = default;

FakeWorld::FakeWorld(int first_port)
    : site_(first_port), files_(first_port == 0 ? 0 : first_port + 2) {}

std::unique_ptr<FakeWorld> FakeWorld::with_packs() {
  auto world = std::make_unique<FakeWorld>();
  // The empty braces take the FakeGameVersion defaults: version 1.20.1, asset index "5", two
  // libraries and three 100-byte asset objects.
  world->add_game_version({});
  world->add_fabric_loader("1.20.1", "0.15.11");
  world->add_forge_installer("1.20.1", "47.2.0");
  world->add_skin_loader("1.20.1", "fabric");
  world->add_skin_loader("1.20.1", "forge");
  // fabric_pack() and forge_pack() publish their archives while the argument list is built, before
  // set_packs writes the catalogue that names them.
  world->set_packs({world->fabric_pack(), world->forge_pack()});
  return world;
}

net::Endpoints FakeWorld::endpoints() const {
  // Starts from the site pair's endpoints and points every other service at the one file host,
  // each under its own path prefix; only the Fabric repository base keeps a trailing slash, like
  // the library URLs add_fabric_loader writes.
  net::Endpoints e = site_.endpoints();
  const std::string base = files_.base();
  e.version_metadata_base = base;
  e.asset_object_store_base = base + "/objects";
  e.fabric_meta_base = base + "/fabric-meta";
  e.fabric_maven_base = base + "/fabric-maven/";
  e.forge_maven_base = base + "/forge-maven";
  e.modrinth_api_base = base + "/modrinth";
  return e;
}

PublishedFile FakeWorld::publish(const std::string& path, std::string bytes) {
  // The URL, hash and size are taken before the bytes are moved into the reply.
  PublishedFile file{files_.base() + path, sha1_hex(bytes), bytes.size()};
  files_.on("GET", path, Reply::text(200, std::move(bytes)));
  return file;
}

PublishedFile FakeWorld::publish_zip(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // zips_made_ gives each archive its own scratch file name (zip-0.zip, zip-1.zip, ...); the file
  // is then read back and published as bytes.
  const auto zip = scratch_ / ("zip-" + std::to_string(zips_made_++) + ".zip");
  std::vector<testing::ZipEntrySpec> specs;
  for (const auto& [name, content] : entries) specs.emplace_back(name, content);
  testing::write_zip(zip, specs);
  return publish(path, testing::read_file(zip));
}

void FakeWorld::set_packs(const std::vector<formats::LauncherPack>& packs) {
  // All packs go into one manifest stamped with the launcher's own version, and the same reply is
  // scripted on both site bases so either one answers the catalogue.
  std::string manifest =
      R"({"launcherVersion":")" + std::string(kLauncherVersion) + R"(","packs":[)";
  for (std::size_t i = 0; i < packs.size(); ++i) {
    if (i) manifest += ",";
    formats::write_launcher_pack(manifest, packs[i]);
  }
  manifest += "]}";
  site_.www.script(SiteRoute::manifest, Reply::json(200, manifest));
  site_.bare.script(SiteRoute::manifest, Reply::json(200, manifest));
}

void FakeWorld::serve_asset_object(const std::string& hash, const std::string& body) {
  // Served at /objects/<first two hex digits>/<hash>, under the asset object store base; the body
  // is captured by value.
  files_.on("GET", "/objects/" + hash.substr(0, 2) + "/" + hash,
            [this, body](const RecordedRequest&) {
              ++asset_requests_;
              const std::size_t now = ++asset_in_flight_;
              std::size_t seen = asset_max_in_flight_;
              // Raises the maximum to now unless a larger value is already stored: with now 3 and
              // a stored 2 the exchange writes 3; if it fails because 4 was stored meanwhile, seen
              // becomes 4 and the loop stops.
              while (now > seen && !asset_max_in_flight_.compare_exchange_weak(seen, now)) {
              }
              if (asset_delay_.count() > 0) std::this_thread::sleep_for(asset_delay_);
              // Decremented only after the delay, so delayed requests that overlap count as open
              // together.
              --asset_in_flight_;
              return Reply::text(200, body);
            });
}

PublishedFile FakeWorld::add_asset_index(const std::string& index_id,
                                         const std::vector<std::string>& bodies) {
  Value objects = Value::object();
  // Each body is keyed by its position as obj/0, obj/1, ... with its SHA-1 and size, and served at
  // its hash; identical bodies share one hash and path.
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string hash = sha1_hex(bodies[i]);
    Value object = Value::object();
    object.set("hash", hash);
    object.set("size", bodies[i].size());
    objects.set("obj/" + std::to_string(i), std::move(object));
    serve_asset_object(hash, bodies[i]);
  }
  Value index = Value::object();
  index.set("objects", std::move(objects));
  return publish("/indexes/" + index_id + ".json", formats::write_compact(index));
}

void FakeWorld::add_game_version(const FakeGameVersion& version) {
  const std::string& id = version.id;
  const auto client = publish("/v1/" + id + "/client.jar", "client jar of " + id);
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < version.asset_objects; ++i) {
    std::string body = "asset " + std::to_string(i) + " ";
    // The body starts "asset <i> " and is padded with one letter, cycling a to z by index, to
    // asset_object_size bytes; e.g. i = 0 at size 100 gives "asset 0 " plus 92 'a's, while a size
    // below the prefix length cuts the prefix.
    body.resize(version.asset_object_size, static_cast<char>('a' + i % 26));
    bodies.push_back(std::move(body));
  }
  const auto index = add_asset_index(version.asset_index_id, bodies);

  Value libraries = Value::array();
  // One library entry in the version file's shape: the name plus downloads.artifact with the
  // repository path, URL, SHA-1 and size of a published file.
  auto artifact = [&](const std::string& name, const std::string& path, const PublishedFile& f) {
    Value a = Value::object();
    a.set("path", path);
    a.set("url", f.url);
    a.set("sha1", f.sha1);
    a.set("size", f.size);
    Value downloads = Value::object();
    downloads.set("artifact", std::move(a));
    Value library = Value::object();
    library.set("name", name);
    library.set("downloads", std::move(downloads));
    return library;
  };
  for (std::size_t i = 0; i < version.libraries; ++i) {
    const std::string path =
        "com/example/lib" + std::to_string(i) + "/1.0/lib" + std::to_string(i) + "-1.0.jar";
    const auto file = publish_zip("/libraries/" + path, {{"lib/Lib.class", "class " + path}});
    libraries.push_back(artifact("com.example:lib" + std::to_string(i) + ":1.0", path, file));
  }
  const auto win = publish_zip("/libraries/org/lwjgl/lwjgl-natives-windows.jar",
                               {{"windows/x64/org/lwjgl/lwjgl.dll", "dll"}, {"META-INF/x", "m"}});
  const auto lin = publish_zip("/libraries/org/lwjgl/lwjgl-natives-linux.jar",
                               {{"linux/x64/org/lwjgl/liblwjgl.so", "so"}, {"META-INF/x", "m"}});
  libraries.push_back(artifact("org.lwjgl:lwjgl:3.3.1:natives-windows",
                               "org/lwjgl/lwjgl-natives-windows.jar", win));
  libraries.push_back(
      artifact("org.lwjgl:lwjgl:3.3.1:natives-linux", "org/lwjgl/lwjgl-natives-linux.jar", lin));

  Value client_download = Value::object();
  client_download.set("sha1", client.sha1);
  client_download.set("size", client.size);
  client_download.set("url", client.url);
  Value downloads = Value::object();
  downloads.set("client", std::move(client_download));
  Value asset_index = Value::object();
  asset_index.set("id", version.asset_index_id);
  asset_index.set("url", index.url);
  Value document = Value::object();
  document.set("id", id);
  document.set("mainClass", "net.minecraft.client.main.Main");
  document.set("downloads", std::move(downloads));
  document.set("assetIndex", std::move(asset_index));
  document.set("libraries", std::move(libraries));
  // The version document refers to the client jar and asset index only through the URL, hash and
  // size returned when they were published.
  const auto version_file = publish("/v1/" + id + ".json", formats::write_compact(document));

  Value entry = Value::object();
  entry.set("id", id);
  entry.set("url", version_file.url);
  Value versions = Value::array();
  versions.push_back(std::move(entry));
  Value manifest = Value::object();
  manifest.set("versions", std::move(versions));
  publish("/mc/game/version_manifest_v2.json", formats::write_compact(manifest));
}

void FakeWorld::add_fabric_loader(const std::string& minecraft, const std::string& loader_version,
                                  const std::string& loader_jar) {
  Value libraries = Value::array();
  // Maven coordinates and their repository paths: group dots become slashes, then
  // artifact/version/artifact-version.jar; e.g. loader 0.15.11 maps to
  // net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar.
  const std::pair<std::string, std::string> names[] = {
      {"net.fabricmc:fabric-loader:" + loader_version, "net/fabricmc/fabric-loader/" +
                                                           loader_version + "/fabric-loader-" +
                                                           loader_version + ".jar"},
      {"net.fabricmc:intermediary:" + minecraft,
       "net/fabricmc/intermediary/" + minecraft + "/intermediary-" + minecraft + ".jar"}};
  for (const auto& [name, path] : names) {
    // The binding refers into the array, so comparing addresses picks out the first pair, the
    // loader.
    const bool loader = &path == &names[0].second;
    const auto file = loader && !loader_jar.empty()
                          ? publish("/fabric-maven/" + path, loader_jar)
                          : publish_zip("/fabric-maven/" + path, {{"x/X.class", name}});
    Value library = Value::object();
    library.set("name", name);
    library.set("sha1", file.sha1);
    // Each entry carries the repository base rather than its file's URL; the file's path follows
    // from the name as above.
    library.set("url", files_.base() + "/fabric-maven/");
    libraries.push_back(std::move(library));
  }
  Value profile = Value::object();
  profile.set("id", "fabric-loader-" + loader_version + "-" + minecraft);
  profile.set("libraries", std::move(libraries));
  publish("/fabric-meta/v2/versions/loader/" + minecraft + "/" + loader_version + "/profile/json",
          formats::write_compact(profile));
}

PublishedFile FakeWorld::add_forge_installer(const std::string& minecraft,
                                             const std::string& loader_version) {
  const std::string both = minecraft + "-" + loader_version;
  return publish(
      "/forge-maven/net/minecraftforge/forge/" + both + "/forge-" + both + "-installer.jar",
      testing::read_file(VESKO_FAKE_FORGE_INSTALLER_JAR));
}

void FakeWorld::add_skin_loader(const std::string& minecraft, const std::string& key) {
  // Only the key "forge" selects the Forge build's name; any other key gets the Fabric one.
  const std::string name =
      key == "forge" ? "CustomSkinLoader_ForgeV2-14.20.jar" : "CustomSkinLoader_Fabric-14.20.jar";
  const auto jar = publish_zip("/files/skin/" + name, {{"customskinloader/Mod.class", key}});
  const std::string reply =
      R"([{"files":[{"url":")" + jar.url + R"(","filename":")" + name + R"(","primary":true}]}])";
  // Keyed "minecraft/key", so a later call for the same pair replaces its reply.
  skin_loader_replies_[minecraft + "/" + key] = reply;
  // Each call scripts the same route again with a handler that scans every reply stored so far; it
  // needs the raw target to match exactly, quotes percent-encoded as %22, and any other query gets
  // an empty array.
  files_.on("GET", "/modrinth/v2/project/idMHQ4n2/version", [this](const RecordedRequest& r) {
    for (const auto& [wanted, body] : skin_loader_replies_) {
      const auto slash = wanted.find('/');
      const std::string target = "/modrinth/v2/project/idMHQ4n2/version?game_versions=[%22" +
                                 wanted.substr(0, slash) + "%22]&loaders=[%22" +
                                 wanted.substr(slash + 1) + "%22]";
      if (r.target == target) return Reply::json(200, body);
    }
    return Reply::json(200, "[]");
  });
}

namespace {

formats::LauncherPack pack_of(std::string id, std::string loader, std::string loader_version,
                              const PublishedFile& archive) {
  formats::LauncherPack pack;
  // The name is built before id is moved from; in the other order it would read a moved-from
  // string.
  pack.name = id + " (test)";
  pack.id = std::move(id);
  pack.version = "1.0.0";
  pack.minecraft_version = "1.20.1";
  pack.loader = std::move(loader);
  pack.loader_version = std::move(loader_version);
  pack.mod_count = 2;
  pack.total_size_bytes = 1234;
  pack.description = "A pack served by the fake world";
  // The archive URL and SHA-1 come from the published file, while mod_count and total_size_bytes
  // are fixed values, not measured.
  pack.archive_url = archive.url;
  pack.archive_sha1 = archive.sha1;
  return pack;
}

}  // namespace

formats::LauncherPack FakeWorld::fabric_pack() {
  auto pack =
      pack_of("fabric-pack", "Fabric", "0.15.11",
              publish_zip("/files/packs/fabric-pack-mods.zip",
                          {{"mods/sodium.jar", "sodium"}, {"mods/lithium.jar", "lithium"}}));
  pack.asset_index_id = "stale";  // the install writes the version's own id
  return pack;
}

formats::LauncherPack FakeWorld::forge_pack() {
  auto pack =
      pack_of("forge-pack", "forge", "47.2.0",
              publish_zip("/files/packs/forge-pack-instance.zip", {{"mods/create.jar", "create"},
                                                                   {"config/create.toml", "a=1"},
                                                                   {"options.txt", "fov:70"}}));
  // This archive holds a whole instance, config and options file included, where the Fabric one
  // holds only mods/ entries.
  pack.archive_type = "instance";
  return pack;
}

}  // namespace vesko::fakes
