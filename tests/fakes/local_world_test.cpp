/*
 * Checks a fake world of local HTTP services against the launcher code that talks to it. The Local
 * fixture makes a temp directory, starts a LocalWorld rooted there, and builds one HTTP client;
 * status_of turns any request into its status code. The tests sign in, read the packs manifest and
 * news, install both packs through the downloader, and report play time. They also watch the
 * world's per-service request log, check the port layout, and have the Java manager fetch a
 * runtime from the world's vendor API. gtest builds a fresh fixture for each test, so every test
 * gets its own world and directory.
 */
#include "fakes/local_world.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "commands/downloader/catalogue.hpp"
#include "commands/downloader/pack_install.hpp"
#include "commands/java_manager/setup_java.hpp"
#include "core/event_sink.hpp"
#include "core/launcher_version.hpp"
#include "formats/json_value.hpp"
#include "net/http_client.hpp"
#include "support/temp_dir.hpp"

namespace vesko::fakes {
namespace {

namespace fs = std::filesystem;
using formats::Value;

class Local : public ::testing::Test {
 protected:
  Local() : world_({.work_dir = dir_.path()}) {}

  long status_of(const net::Request& request) const {
    auto response = client_.send(request);
    // Returns 0 when the send itself fails. No case expects 0, so an unreachable server fails the
    // comparison instead of throwing.
    return response.ok() ? response->head.status : 0;
  }

  // Declared before world_ because members initialise in declaration order, so the directory
  // exists when world_ is built. Members are destroyed in reverse order, so the directory also
  // outlives the world on teardown.
  testing::TempDir dir_;
  LocalWorld world_;
  net::HttpClient client_ = net::HttpClient::build(net::main_client).value();
};

TEST_F(Local, SignsInOnlyTheTestPlayer) {
  struct Case {
    const char* name;
    std::string identity;
    std::string password;
    long status;
  } cases[] = {
      {"nickname", std::string(LocalWorld::kIdentity), std::string(LocalWorld::kPassword), 200},
      {"email", std::string(LocalWorld::kEmail), std::string(LocalWorld::kPassword), 200},
      {"wrong password", std::string(LocalWorld::kIdentity), "nope", 401},
      {"other player", "Alex", std::string(LocalWorld::kPassword), 401},
  };
  for (const auto& c : cases) {
    // Every case is sent to each site base. Both bases must accept the nickname or the email with
    // the test password, and both must refuse a wrong password or another player with 401.
    for (const std::string& base : world_.endpoints().site_bases) {
      Value body = Value::object();
      body.set("identity", c.identity);
      body.set("password", c.password);
      EXPECT_EQ(status_of(net::Request::post(base + "/api/launcher/auth/login",
                                             formats::write_compact(body), "application/json")),
                c.status)
          << c.name << " at " << base;
    }
  }
}

TEST_F(Local, TwoPacksWithTheGamesSettingsAndNewsForEach) {
  downloader::CatalogueServices services{world_.endpoints()};
  // The manifest is read through the world's endpoints. It must carry the launcher's own version
  // and list the fabric pack before the forge pack.
  auto manifest = downloader::fetch_packs_manifest(services);
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->launcher_version, kLauncherVersion);
  ASSERT_EQ(manifest->packs.size(), 2u);
  EXPECT_EQ(manifest->packs[0].loader, "fabric");
  EXPECT_EQ(manifest->packs[1].loader, "forge");
  for (const auto& pack : manifest->packs) {
    EXPECT_EQ(pack.archive_type, "instance") << pack.id;
    auto news = downloader::get_launcher_news(services, pack.id);
    ASSERT_TRUE(news.ok()) << news.error();
    auto items = formats::parse_value(*news);
    ASSERT_TRUE(items.ok());
    ASSERT_FALSE(items->get_if<Value::Array>()->empty()) << pack.id;
    for (const Value& item : *items->get_if<Value::Array>()) {
      const Value* pack_id = item.find("packId");
      // A news item may be shared, with a null packId, or bound to this pack; an item that names
      // another pack fails.
      EXPECT_TRUE(pack_id->is_null() || *pack_id->get_if<std::string>() == pack.id);
    }
  }
}

// The launcher's own install takes both packs from the world: the instance
// holds the game's settings, the Fabric loader library is the fake game, and
// the Forge installer left a profile whose main class its library carries.
TEST_F(Local, TheLauncherInstallsBothPacksReadyToPlay) {
  // Setting XDG_DATA_HOME under the temp dir keeps anything the downloader writes to the data
  // directory inside this test's folder.
  platform::MapEnvironment env;
  env.set("XDG_DATA_HOME", (dir_ / "data").string());
  RecordingEventSink events;
  const downloader::InstallServices services{.endpoints = world_.endpoints()};
  const fs::path root = dir_ / "instances";
  // Both packs install into the same root, and the checks below expect them as vesko-fabric and
  // vesko-forge.
  for (const auto id : {LocalWorld::kFabricPackId, LocalWorld::kForgePackId}) {
    auto instance = downloader::download_modpack(events, services, env, id, root.string(),
                                                 std::string(VESKO_JAVA_EXECUTABLE));
    ASSERT_TRUE(instance.ok()) << id << ": " << instance.error();
    // Each pack's instance archive must put identical fake-game settings in place, down to the
    // trailing newline.
    EXPECT_EQ(testing::read_file(fs::path(*instance) / "config/fake-game.properties"),
              "joinNickname=Steve_1\nliveMillis=5000\nexitCode=0\n");
  }
  // The world serves the fake game jar as the Fabric loader library, so the installed file must
  // match that jar byte for byte.
  EXPECT_EQ(testing::read_file(root / "vesko-fabric/libraries/net/fabricmc/fabric-loader/0.15.11/"
                                      "fabric-loader-0.15.11.jar"),
            testing::read_file(VESKO_FAKE_GAME_JAR));
  const std::string forge_profile = testing::read_file(
      root / "vesko-forge/versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json");
  // Matched as plain text, including the space after the colon, against the version profile the
  // Forge installer left behind.
  EXPECT_NE(forge_profile.find("\"mainClass\": \"fake.forge.GameMain\""), std::string::npos);
  const std::string forge_library =
      testing::read_file(root / "vesko-forge/libraries/fake/forge/1.0/forge-1.0.jar");
  EXPECT_NE(forge_library.find("fake/forge/GameMain.class"), std::string::npos);
}

TEST_F(Local, PlayTimeAddsUpAcrossBothBases) {
  // Posts one play-time report with the given bearer token and returns the response status.
  const auto report = [&](const std::string& base, const char* body, std::string_view token) {
    auto request = net::Request::post(base + "/api/launcher/playtime", body, "application/json");
    request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
    return status_of(request);
  };
  const auto bases = world_.endpoints().site_bases;
  const auto token = FakeAccount::kToken;
  // Only reports carrying FakeAccount::kToken count, summed across both site bases: 30 + 12 = 42
  // seconds. The third report gets 401 and its 99 seconds are dropped.
  EXPECT_EQ(report(bases[0], R"({"clientSessionId":"a","durationSeconds":30})", token), 204);
  EXPECT_EQ(report(bases[1], R"({"clientSessionId":"b","durationSeconds":12})", token), 204);
  EXPECT_EQ(report(bases[0], R"({"clientSessionId":"c","durationSeconds":99})", "other"), 401);
  EXPECT_EQ(world_.total_play_seconds(), 42u);
}

TEST_F(Local, TellsEachRequestWithItsService) {
  std::mutex mutex;
  std::vector<std::string> seen;
  // For each request it answers, the world passes the service name, the recorded request and the
  // status. The lock serialises pushes to seen, whichever thread calls the observer.
  world_.observe(
      [&](std::string_view service, const RecordedRequest& request, int status, std::size_t) {
        std::lock_guard lock(mutex);
        seen.push_back(std::string(service) + " " + request.target + " " + std::to_string(status));
      });
  const net::Endpoints e = world_.endpoints();
  for (const std::string& url :
       {e.site_bases[1] + "/launcher/packs/manifest.json",
        e.version_metadata_base + "/mc/game/version_manifest_v2.json",
        e.fabric_meta_base + "/v2/versions/loader/1.20.1/0.15.11/profile/json",
        e.asset_object_store_base + "/00/00", world_.world().files().base() + "/nothing"}) {
    status_of(net::Request::get(url));
  }
  // Each target is the path the service saw. The fabric-meta and asset bases carry /fabric-meta
  // and /objects prefixes, so /00/00 arrives as /objects/00/00. The second site base reports
  // itself as site-bare, and unknown paths are still logged, with 404.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "site-bare /launcher/packs/manifest.json 200",
                      "publisher /mc/game/version_manifest_v2.json 200",
                      "fabric-meta /fabric-meta/v2/versions/loader/1.20.1/0.15.11/profile/json 200",
                      "assets /objects/00/00 404", "files /nothing 404"}));
}

TEST(LocalWorldPorts, ThreeConsecutivePortsFromTheFirst) {
  testing::TempDir dir;
  // Ports below the system's range for outgoing connections, as the world
  // program uses; another process may hold one, so a few starts are allowed.
  std::unique_ptr<LocalWorld> world;
  std::random_device random;
  int first = 0;
  for (int attempt = 0; attempt < 10 && !world; ++attempt) {
    // Start ports are drawn from 20000 to 29999; a draw of 4321 gives site bases on 24321 and
    // 24322 and metadata on 24323. A runtime_error from the constructor is treated as a busy port
    // and retried, up to 10 times.
    first = 20000 + static_cast<int>(random() % 10000);
    try {
      world = std::make_unique<LocalWorld>(
          LocalWorld::Options{.work_dir = dir.path(), .first_port = first});
    } catch (const std::runtime_error&) {
    }
  }
  ASSERT_TRUE(world);
  const net::Endpoints e = world->endpoints();
  const auto base = [](int port) { return "http://127.0.0.1:" + std::to_string(port); };
  // The ports are consecutive: first and first + 1 serve the two site bases, and first + 2 serves
  // the version metadata. That same port also hosts the Java vendor API under /java-vendor.
  EXPECT_EQ(e.site_bases, (std::vector<std::string>{base(first), base(first + 1)}));
  EXPECT_EQ(e.version_metadata_base, base(first + 2));
  EXPECT_EQ(e.java_vendor_api_base, base(first + 2) + "/java-vendor");
}

TEST(LocalWorldJava, TheVendorServesThisPlatformsRuntimeWithItsChecksum) {
  testing::TempDir dir;
  const fs::path home = dir / "jdk";
  // Builds a minimal JDK home: a java script that prints a version 17 line to stderr, a modules
  // file and a release file. It also adds an include header that the installed runtime must leave
  // out.
  testing::write_file(home / "bin/java",
                      "#!/bin/sh\necho 'openjdk version \"17.0.9\" 2023-10-17' >&2\n", true);
  testing::write_file(home / "lib/modules", "modules");
  testing::write_file(home / "release", "JAVA_VERSION=\"17.0.9\"\n");
  testing::write_file(home / "include/jni.h", "left out");
  fs::create_directories(dir / "world");
  LocalWorld world({.work_dir = dir / "world", .java_home = home});

  platform::MapEnvironment env;
  env.set("XDG_DATA_HOME", (dir / "data").string());
  // PATH points at a directory that is never created, so no system java can be picked up and
  // provide_java has to download from the world.
  env.set("PATH", (dir / "empty").string());
  RecordingEventSink events;
  auto java = java_manager::provide_java(
      events, java_manager::JavaSetup{env, world.endpoints().java_vendor_api_base});
  ASSERT_TRUE(java.ok()) << java.error();
  // The runtime lands under XDG_DATA_HOME in vekso-launcher/runtimes/java-17, and provide_java
  // returns the path of its bin/java.
  const fs::path runtime = dir / "data/vekso-launcher/runtimes/java-17";
  EXPECT_EQ(*java, (runtime / "bin/java").string());
  EXPECT_TRUE(fs::exists(runtime / "lib/modules"));
  EXPECT_FALSE(fs::exists(runtime / "include"));

  auto client = net::HttpClient::build(net::main_client).value();
  // A request for another platform (windows, x64) gets an empty JSON array rather than this
  // platform's runtime.
  auto other = client.send(net::Request::get(
      world.endpoints().java_vendor_api_base +
      "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse"));
  EXPECT_EQ(*other->body, "[]");
}

}  // namespace
}  // namespace vesko::fakes
