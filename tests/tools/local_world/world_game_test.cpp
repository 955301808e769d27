// The local world's game jar under this machine's real Java 17: the game
// obtains a join token through the launcher's real bridge from the world's
// site, and the Forge installer writes the profile and library a Forge launch
// reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/fake_world.hpp"
#include "formats/json_value.hpp"
#include "ipc/auth_bridge.hpp"
#include "ipc/auth_state.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace vesko {
namespace {

namespace fs = std::filesystem;

// The test fixture skips every test when this jar, built into the binary directory, or the Java
// binary below is missing.
const fs::path kGameJar = fs::path(VESKO_BINARY_DIR) / "vesko-world-game.jar";
const fs::path kJava = "/usr/bin/java";

// The code stays empty when the child could not start or its exit status could not be read. Each
// line from each stream is appended with its newline restored.
struct JavaRun {
  std::optional<int> code;
  std::string out;
  std::string err;
};

// A failed start records a non-fatal failure and returns an empty run, so a later check on the
// code reports it too. Both streams are drained before the wait, so the output is complete when
// the status is read.
JavaRun run_java(std::vector<std::string> args, std::optional<fs::path> dir = std::nullopt) {
  auto child = platform::ChildProcess::start({kJava, std::move(args), std::nullopt, dir});
  EXPECT_TRUE(child.ok()) << child.error();
  if (!child.ok()) return {};
  JavaRun run;
  (*child)->drain_lines([&](platform::OutputStream stream, std::string_view line) {
    (stream == platform::OutputStream::standard_output ? run.out : run.err)
        .append(line)
        .append("\n");
  });
  auto status = (*child)->wait();
  if (status.ok()) run.code = status->code;
  return run;
}

class WorldGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here, rather than failing, lets the suite pass on machines without a Java runtime
    // or without the built jar.
    if (!fs::exists(kJava) || !fs::exists(kGameJar)) GTEST_SKIP() << "no Java or no game jar";
  }

  // The Fabric entry point, as the launcher starts it, with the bridge's two properties.
  JavaRun play(const ipc::IpcServerInfo& bridge) {
    // The port and nonce are the bridge's own, and the game asks the bridge for its token with
    // them. The playSeconds property is set to zero, which keeps each run short.
    return run_java({"-Dveskonetwork.ipcPort=" + std::to_string(bridge.port),
                     "-Dveskonetwork.ipcNonce=" + bridge.nonce, "-Dvesko.world.playSeconds=0",
                     "-cp", kGameJar.string(), "net.fabricmc.loader.impl.launch.knot.KnotClient",
                     "--username", "Steve_1", "--version", "1.20.1", "--gameDir", dir_.path(),
                     "--assetIndex", "5"});
  }

  // Members are initialised in declaration order, so dir_ must stay above world_, whose
  // initializer reads dir_.path().
  testing::TempDir dir_;
  fakes::FakeWorld world_{{.work_dir = dir_.path()}};
  ipc::LauncherAuthState auth_ = ipc::new_auth_state();
};

// The session is set before the bridge starts, using the fake account's token and the same name
// passed as --username. The site must then see exactly one join-token request, and its body must
// carry that nickname.
TEST_F(WorldGame, GetsAJoinTokenThroughTheBridgeAndExits) {
  ipc::set_auth_session(
      auth_, ipc::LauncherAuthSession{std::string(fakes::FakeAccount::kToken), "Steve_1"});
  auto bridge = ipc::start_launcher_auth_bridge(auth_, world_.endpoints());
  ASSERT_TRUE(bridge.ok()) << bridge.error();
  const JavaRun run = play(bridge->info());
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[FakeGame] Starting game 1.20.1 for Steve_1\n"), std::string::npos);
  EXPECT_NE(run.out.find("[FakeGame] Join token received, valid until 2030-01-01T00:00:00Z.\n"),
            std::string::npos)
      << run.out << run.err;
  EXPECT_NE(run.err.find("[FakeGame] This line is on the error stream.\n"), std::string::npos);
  const auto asked = world_.www.requests(fakes::SiteRoute::join_token);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].body, R"({"nickname":"Steve_1"})");
}

// No session is set, so the bridge answers 401 and the game exits with 2. The empty request list
// shows that the refusal happened in the bridge, without reaching the site.
TEST_F(WorldGame, WithoutASignedInPlayerItGetsNoTokenAndExitsWithTwo) {
  auto bridge = ipc::start_launcher_auth_bridge(auth_, world_.endpoints());
  ASSERT_TRUE(bridge.ok()) << bridge.error();
  const JavaRun run = play(bridge->info());
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("[FakeGame] The bridge refused a join token: HTTP 401"), std::string::npos)
      << run.err;
  EXPECT_TRUE(world_.www.requests(fakes::SiteRoute::join_token).empty());
}

TEST_F(WorldGame, ForgeInstallerWritesTheProfileAndItsLibrary) {
  const fs::path instance = dir_ / "instance";
  testing::write_file(instance / "pack.json",
                      R"({"minecraftVersion": "1.20.1", "loaderVersion": "47.2.0",)"
                      R"( "forgeVersionId": "1.20.1-forge-47.2.0"})");
  // The installer runs with the instance folder as its working directory and reads pack.json from
  // it.
  const JavaRun run =
      run_java({"-jar", kGameJar.string(), "--installClient", instance.string()}, instance);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The profile lives at versions/<id>/<id>.json, where the id is the forgeVersionId from
  // pack.json.
  const fs::path profile_file = instance / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json";
  auto profile = formats::parse_value(testing::read_file(profile_file));
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_EQ(*profile->find("mainClass")->get_if<std::string>(), "vesko.world.FakeGame");
  const auto& libraries = *profile->find("libraries")->get_if<formats::Value::Array>();
  ASSERT_EQ(libraries.size(), 1u);
  const std::string path =
      *libraries[0].find("downloads")->find("artifact")->find("path")->get_if<std::string>();
  // The single library the profile names must be a byte-for-byte copy of the game jar.
  EXPECT_EQ(testing::read_file(instance / "libraries" / path), testing::read_file(kGameJar));

  // Any other first argument to the jar is rejected with exit code 2.
  const JavaRun refused = run_java({"-jar", kGameJar.string(), "--other"});
  EXPECT_EQ(refused.code, 2);
}

}  // namespace
}  // namespace vesko
