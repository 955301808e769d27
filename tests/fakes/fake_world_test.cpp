/*
 * Runs a FakeWorld in a fresh temporary folder for each test and talks to it over real loopback
 * HTTP, the way the launcher would. The tests check sign-in, the pack catalogue and its news, the
 * publisher's version documents, the loader profiles and the mod builds, play-time totals, request
 * logging, the port layout and the Java vendor's runtime. The fixture helpers turn a failed
 * request or a failed parse into an empty value plus a failed expectation. A test then reports the
 * broken URL and moves on to its next check.
 */
#include "fakes/fake_world.hpp"

#include <gtest/gtest.h>

#include <set>

#include "commands/downloader/catalogue.hpp"
#include "commands/java_manager/setup_java.hpp"
#include "core/digest.hpp"
#include "core/event_sink.hpp"
#include "formats/json_value.hpp"
#include "net/http_client.hpp"
#include "support/temp_dir.hpp"

namespace vesko::fakes {
namespace {

namespace fs = std::filesystem;
using formats::Value;

class World : public ::testing::Test {
 protected:
  // dir_ is declared before world_, so its path already exists when the world is built in it.
  World() : world_({.work_dir = dir_.path()}) {}

  // A transport failure yields a Response with a default head and an empty body, so the caller's
  // status check fails instead of reading an error.
  net::Response get(const std::string& url) const {
    auto response = client_.send(net::Request::get(url));
    EXPECT_TRUE(response.ok()) << url;
    return response.ok() ? *response : net::Response{{}, std::string()};
  }
  // A non-200 reply is still parsed; an unparsable body gives a default Value, so later lookups
  // find nothing.
  Value get_json(const std::string& url) const {
    const net::Response response = get(url);
    EXPECT_EQ(response.head.status, 200) << url;
    auto value = formats::parse_value(response.body.ok() ? *response.body : "");
    EXPECT_TRUE(value.ok()) << url;
    return value.ok() ? *value : Value();
  }
  // The bytes at `url`, checked against `sha1`.
  void expect_file(const std::string& url, const std::string& sha1) const {
    const net::Response response = get(url);
    EXPECT_EQ(response.head.status, 200) << url;
    EXPECT_EQ(digest_hex(response.body.ok() ? *response.body : "", Digest::Kind::sha1), sha1)
        << url;
  }
  // Gives "" when `key` is missing or is not a string, so a wrong document shows up as a failed
  // comparison.
  static std::string text(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    return m && m->get_if<std::string>() ? *m->get_if<std::string>() : "";
  }
  // Returns a reference, so a missing or non-array member falls back to a static empty array that
  // outlives the call.
  static const Value::Array& array(const Value& v, std::string_view key) {
    static const Value::Array empty;
    const Value* m = v.find(key);
    return m && m->get_if<Value::Array>() ? *m->get_if<Value::Array>() : empty;
  }

  testing::TempDir dir_;
  FakeWorld world_;
  // value() is used because the test cannot run without a client.
  net::HttpClient client_ = net::HttpClient::build(net::main_client).value();
};

// Only the fixed identity, or its email, with the fixed password gets 200. A wrong password, or
// another nickname such as "Alex" with the right password, gets 401.
TEST_F(World, SignsInOnlyTheTestPlayer) {
  struct Case {
    const char* name;
    std::string identity;
    std::string password;
    long status;
  } cases[] = {
      {"nickname", std::string(FakeWorld::kIdentity), std::string(FakeWorld::kPassword), 200},
      {"email", std::string(FakeWorld::kEmail), std::string(FakeWorld::kPassword), 200},
      {"wrong password", std::string(FakeWorld::kIdentity), "nope", 401},
      {"other player", "Alex", std::string(FakeWorld::kPassword), 401},
  };
  for (const auto& c : cases) {
    // Each case is sent to every site base, so all the bases must apply the same rules.
    for (const std::string& base : world_.endpoints().site_bases) {
      Value body = Value::object();
      body.set("identity", c.identity);
      body.set("password", c.password);
      auto response = client_.send(net::Request::post(
          base + "/api/launcher/auth/login", formats::write_compact(body), "application/json"));
      ASSERT_TRUE(response.ok());
      EXPECT_EQ(response->head.status, c.status) << c.name << " at " << base;
    }
  }
}

// Reads the catalogue and the news through the launcher's own downloader code rather than raw
// HTTP. This checks the fake against the reader as well as against its own files.
TEST_F(World, CatalogueAndNewsReadByTheLauncher) {
  downloader::CatalogueServices services{world_.endpoints()};
  auto manifest = downloader::fetch_packs_manifest(services);
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->launcher_version, FakeWorld::kLauncherVersion);
  // The packs come in a fixed order, fabric first and then forge; the index lookups below depend
  // on it.
  ASSERT_EQ(manifest->packs.size(), 2u);
  EXPECT_EQ(manifest->packs[0].loader, "fabric");
  EXPECT_EQ(manifest->packs[1].loader, "forge");
  for (const auto& pack : manifest->packs) {
    // A pack with no archive_sha1 is compared with "", so it fails unless the digest happens to be
    // empty.
    expect_file(pack.archive_url, pack.archive_sha1.value_or(""));
    auto news = downloader::get_launcher_news(services, pack.id);
    ASSERT_TRUE(news.ok()) << news.error();
    auto items = formats::parse_value(*news);
    ASSERT_TRUE(items.ok());
    ASSERT_FALSE(items->get_if<Value::Array>()->empty()) << pack.id;
    for (const Value& item : *items->get_if<Value::Array>()) {
      const Value* pack_id = item.find("packId");
      // A news item must either be network-wide (null packId) or belong to the pack it was asked
      // for.
      EXPECT_TRUE(pack_id->is_null() || text(item, "packId") == pack.id) << text(item, "id");
    }
  }
  const auto& forge = manifest->packs[1];
  // A Maven coordinate is built from two versions: game "1.20.1" and loader "47.2.0" give
  // "1.20.1-47.2.0", found under .../forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar.
  const std::string coordinate = forge.minecraft_version + "-" + forge.loader_version;
  expect_file(world_.endpoints().forge_maven_base + "/net/minecraftforge/forge/" + coordinate +
                  "/forge-" + coordinate + "-installer.jar",
              forge.forge_installer_sha1.value_or(""));
}

// Follows the publisher's chain of documents: version manifest, then the version document, then
// the client jar and the libraries, then the asset index and each object. Every file is checked
// against the hash that the document above it gives.
TEST_F(World, PublisherDocumentsMatchTheirFiles) {
  const net::Endpoints e = world_.endpoints();
  const Value manifest = get_json(e.version_metadata_base + "/mc/game/version_manifest_v2.json");
  ASSERT_EQ(array(manifest, "versions").size(), 1u);
  const Value& entry = array(manifest, "versions")[0];
  EXPECT_EQ(text(entry, "id"), FakeWorld::kMinecraftVersion);
  const Value version = get_json(text(entry, "url"));
  const Value& client = *version.find("downloads")->find("client");
  expect_file(text(client, "url"), text(client, "sha1"));
  std::set<std::string> names;
  for (const Value& library : array(version, "libraries")) {
    names.insert(text(library, "name"));
    const Value& artifact = *library.find("downloads")->find("artifact");
    expect_file(text(artifact, "url"), text(artifact, "sha1"));
  }
  // Both native variants must be listed, so the install can pick either platform's natives.
  EXPECT_TRUE(names.count("org.lwjgl:lwjgl:3.3.1:natives-linux"));
  EXPECT_TRUE(names.count("org.lwjgl:lwjgl:3.3.1:natives-windows"));

  const Value& index_ref = *version.find("assetIndex");
  EXPECT_EQ(text(index_ref, "id"), FakeWorld::kAssetIndexId);
  const Value index = get_json(text(index_ref, "url"));
  const auto& objects = *index.find("objects")->get_if<Value::Object>();
  EXPECT_EQ(objects.size(), static_cast<std::size_t>(FakeWorld::kAssetObjects));
  for (const auto& [name, object] : objects) {
    const std::string hash = text(object, "hash");
    // Objects are stored under the first two hex digits of their hash; "ab12…" is at
    // base/ab/ab12…. The hash also serves as the expected sha1.
    expect_file(e.asset_object_store_base + "/" + hash.substr(0, 2) + "/" + hash, hash);
  }
}

TEST_F(World, LoaderProfilesAndSkinLoaderBuildsMatchTheirFiles) {
  const net::Endpoints e = world_.endpoints();
  const Value profile = get_json(e.fabric_meta_base + "/v2/versions/loader/1.20.1/" +
                                 std::string(FakeWorld::kFabricLoaderVersion) + "/profile/json");
  EXPECT_EQ(text(profile, "mainClass"), "net.fabricmc.loader.impl.launch.knot.KnotClient");
  ASSERT_EQ(array(profile, "libraries").size(), 2u);
  for (const Value& library : array(profile, "libraries")) {
    // group:artifact:version under the library's repository, as Maven lays it out.
    std::string name = text(library, "name");
    // Splits "group:artifact:version" at its first two colons. Dots in the group become slashes:
    // "a.b:c:1.0" gives a/b/c/1.0/c-1.0.jar.
    const auto a = name.find(':');
    const auto b = name.find(':', a + 1);
    std::string group = name.substr(0, a);
    for (char& c : group) c = c == '.' ? '/' : c;
    const std::string artifact = name.substr(a + 1, b - a - 1);
    const std::string version = name.substr(b + 1);
    EXPECT_EQ(text(library, "url"), e.fabric_maven_base);
    // The path is appended directly to the library's url with no separator of its own.
    expect_file(text(library, "url") + group + "/" + artifact + "/" + version + "/" + artifact +
                    "-" + version + ".jar",
                text(library, "sha1"));
  }
  // %22 is a percent-encoded double quote, so the query asks for game_versions ["1.20.1"] and
  // loaders ["fabric"] or ["forge"].
  for (const std::string loader : {"fabric", "forge"}) {
    const Value builds = get_json(e.modrinth_api_base +
                                  "/v2/project/idMHQ4n2/version?game_versions=[%221.20.1%22]"
                                  "&loaders=[%22" +
                                  loader + "%22]");
    ASSERT_EQ(builds.get_if<Value::Array>()->size(), 1u) << loader;
    const Value& file = array((*builds.get_if<Value::Array>())[0], "files")[0];
    // The file name tells the two loader builds apart, so a reply for the wrong loader fails here.
    EXPECT_NE(text(file, "filename").find(loader == "forge" ? "ForgeV2" : "Fabric"),
              std::string::npos);
    expect_file(text(file, "url"), text(*file.find("hashes"), "sha1"));
  }
  // A game version with no builds must give an empty array, not an error status.
  const Value none = get_json(e.modrinth_api_base +
                              "/v2/project/idMHQ4n2/version?game_versions=[%221.7.10%22]"
                              "&loaders=[%22fabric%22]");
  EXPECT_TRUE(none.get_if<Value::Array>()->empty());
}

TEST_F(World, PlayTimeAddsUpAcrossBothBases) {
  // The response is dereferenced without a check; each report must reach the server.
  const auto report = [&](const std::string& base, const char* body, const char* token) {
    auto request = net::Request::post(base + "/api/launcher/playtime", body, "application/json");
    request.headers.push_back({"Authorization", std::string("Bearer ") + token});
    return client_.send(request)->head.status;
  };
  const std::string token(FakeAccount::kToken);
  const auto bases = world_.endpoints().site_bases;
  // Reports to different bases add into one total: 30 + 12 = 42. The 99 seconds sent with a wrong
  // token are rejected with 401 and do not count.
  EXPECT_EQ(report(bases[0], R"({"clientSessionId":"a","durationSeconds":30})", token.c_str()),
            204);
  EXPECT_EQ(report(bases[1], R"({"clientSessionId":"b","durationSeconds":12})", token.c_str()),
            204);
  EXPECT_EQ(report(bases[0], R"({"clientSessionId":"c","durationSeconds":99})", "other"), 401);
  EXPECT_EQ(world_.total_play_seconds(), 42u);
}

TEST_F(World, LogsEveryRequestWithItsService) {
  std::mutex mutex;
  std::vector<std::string> seen;
  // The observer may run on a server thread, so appends go through the mutex.
  world_.observe([&](const FakeWorld::Service& service, const RecordedRequest& request, int status,
                     std::size_t) {
    std::lock_guard lock(mutex);
    seen.push_back(service.name + " " + request.target + " " + std::to_string(status));
  });
  get(world_.endpoints().site_bases[1] + "/launcher/packs/manifest.json");
  get(world_.files.base() + "/nothing");
  // get() waits for each reply, so the entries appear in request order. The unknown path on the
  // file host is logged as "files" with 404.
  EXPECT_EQ(seen, (std::vector<std::string>{"site-bare /launcher/packs/manifest.json 200",
                                            "files /nothing 404"}));
}

TEST(WorldPorts, TenConsecutivePortsFromTheFirst) {
  testing::TempDir dir;
  // A port that was free a moment ago; the ten after it usually are. Another
  // process may take one in between, so a few starts are allowed.
  std::unique_ptr<FakeWorld> world;
  int first = 0;
  // Up to five tries; a start that throws runtime_error (a taken port) leaves world null and tries
  // again.
  for (int attempt = 0; attempt < 5 && !world; ++attempt) {
    first = RefusedPort().port() + 1;
    try {
      world = std::make_unique<FakeWorld>(
          FakeWorld::Options{.work_dir = dir.path(), .first_port = first});
    } catch (const std::runtime_error&) {
    }
  }
  ASSERT_TRUE(world);
  ASSERT_EQ(world->services().size(), 10u);
  for (std::size_t i = 0; i < world->services().size(); ++i) {
    // Service i must sit on port first + i; with first 27100 the tenth is at 27109.
    EXPECT_EQ(world->services()[i].base, "http://127.0.0.1:" + std::to_string(first + i));
  }
}

// Builds a minimal JDK home: a shell-script java that prints a 17.0.9 version line, plus modules,
// release and an include header. The include folder must be left out of the runtime the vendor
// serves.
TEST(WorldJava, TheVendorServesThisPlatformsRuntimeWithItsChecksum) {
  testing::TempDir dir;
  const fs::path home = dir / "jdk";
  testing::write_file(home / "bin/java",
                      "#!/bin/sh\necho 'openjdk version \"17.0.9\" 2023-10-17' >&2\n", true);
  testing::write_file(home / "lib/modules", "modules");
  testing::write_file(home / "release", "JAVA_VERSION=\"17.0.9\"\n");
  testing::write_file(home / "include/jni.h", "left out");
  fs::create_directories(dir / "world");
  FakeWorld world({.work_dir = dir / "world", .java_home = home});

  platform::MapEnvironment env;
  env.set("XDG_DATA_HOME", (dir / "data").string());
  // PATH points at an empty folder, so no java can be found through the search path.
  env.set("PATH", (dir / "empty").string());
  RecordingEventSink events;
  auto java = java_manager::provide_java(
      events, java_manager::JavaSetup{env, world.endpoints().java_vendor_api_base});
  ASSERT_TRUE(java.ok()) << java.error();
  // The runtime is unpacked under XDG_DATA_HOME, in the launcher's runtimes folder, as java-17.
  const fs::path runtime = dir / "data/vekso-launcher/runtimes/java-17";
  EXPECT_EQ(*java, (runtime / "bin/java").string());
  EXPECT_TRUE(fs::exists(runtime / "lib/modules"));
  EXPECT_FALSE(fs::exists(runtime / "include"));

  auto client = net::HttpClient::build(net::main_client).value();
  // A query for a platform other than this one must get an empty list, not the host's runtime.
  auto other = client.send(net::Request::get(
      world.endpoints().java_vendor_api_base +
      "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse"));
  EXPECT_EQ(*other->body, "[]");
}

}  // namespace
}  // namespace vesko::fakes
