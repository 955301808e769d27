/*
 * Checks `build_launch_arguments` and `launch_memory_mb` against fixed expected results. Each
 * golden test builds a `LaunchArgumentInputs` with the `inputs` helper, passes it with the shared
 * `kSettings`, and compares the whole vector. Any change in the order of JVM options, class path,
 * main class or game options therefore fails. The Forge case reads a version profile from a
 * temporary instance folder and shows placeholder filling and rule-filtered entries, while the
 * Fabric case reads no file. The last tests pin the memory clamp table and the production client
 * settings.
 */
#include "commands/launcher/launch_arguments.hpp"

#include <gtest/gtest.h>

#include "platform/class_path.hpp"
#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

using testing::TempDir;
using Args = std::vector<std::string>;

const LaunchSettings kSettings{
    .network_domain = "example.net",
    .game_server_address = "192.0.2.7",
    .publisher_api_root = "https://api.example.com/",
    .publisher_session_root = "https://session.example.com/",
};

// Fills every input with fixed values so each golden list is fully determined, and callers change
// single fields afterwards, as the Forge test does with memory_mb. The separator is the Windows
// one, so both goldens join paths with ';' even though the host separator checked at the end of
// this file is ':'.
LaunchArgumentInputs inputs(std::filesystem::path dir, formats::InstalledPack pack) {
  LaunchArgumentInputs in;
  in.instance_dir = std::move(dir);
  in.pack = std::move(pack);
  in.class_path = {"/games/Pack/libraries/a.jar", "/games/Pack/versions/1.20.1/client.jar"};
  in.mods = {"/games/Pack/mods/one.jar", "/games/Pack/mods/two.jar"};
  in.username = "Steve-01 X";
  in.memory_mb = 6144;
  in.ipc_port = 45678;
  in.ipc_nonce = "0123456789abcdef0123456789abcdef";
  in.access_token = "fedcba9876543210fedcba9876543210";
  in.separator = std::string(platform::kWindowsClassPathSeparator);
  return in;
}

// With the Fabric loader no profile is read. The main class is KnotClient, the mods go into
// -Dfabric.addMods joined by the separator, --version is the bare game version, and --assetIndex
// takes the pack's asset index "5".
TEST(LaunchArguments, FabricGolden) {
  auto args = build_launch_arguments(
      inputs("/games/Pack", {"1.20.1", "Fabric", "0.15.11", std::nullopt, "5"}), kSettings);
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(*args, (Args{
                       "-Xmx6144M",
                       "-XX:+UseG1GC",
                       "-Djava.library.path=/games/Pack/natives",
                       "-Dveskonetwork.ipcPort=45678",
                       "-Dveskonetwork.ipcNonce=0123456789abcdef0123456789abcdef",
                       "-Dveskonetwork.allowedServers=example.net,www.example.net,192.0.2.7",
                       "-Dfabric.addMods=/games/Pack/mods/one.jar;/games/Pack/mods/two.jar",
                       "-cp",
                       "/games/Pack/libraries/a.jar;/games/Pack/versions/1.20.1/client.jar",
                       "net.fabricmc.loader.impl.launch.knot.KnotClient",
                       "--username",
                       "Steve-01 X",
                       "--version",
                       "1.20.1",
                       "--gameDir",
                       "/games/Pack",
                       "--assetsDir",
                       "/games/Pack/assets",
                       "--assetIndex",
                       "5",
                       "--version-type",
                       "VeskoNetwork",
                       "--accessToken",
                       "fedcba9876543210fedcba9876543210",
                       "--userType",
                       "legacy",
                   }));
}

TEST(LaunchArguments, ForgeGolden) {
  TempDir dir;
  const std::string d = dir.path().string();
  // The profile lives at versions/<game>-forge-<loader>/ under the same name. Its jvm list uses
  // the library_directory, classpath_separator, version_name and classpath placeholders, plus one
  // unknown placeholder and one entry allowed only on osx.
  testing::write_file(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json", R"({
    "mainClass": "fake.forge.GameMain",
    "arguments": {
      "jvm": ["-DlibraryDirectory=${library_directory}",
              "-p", "${library_directory}/x/a.jar${classpath_separator}${library_directory}/y/b.jar",
              {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
              "-Dversion=${version_name}", "-Dcp=${classpath}", "-Dkeep=${unknown}"],
      "game": ["--launchTarget", "forgeclient", {"rules": [{"action": "allow"}], "value": "--fml.forgeVersion"}, "47.2.0"]
    }})");
  auto in = inputs(dir.path(), {"1.20.1", "forge", "47.2.0", std::nullopt, std::nullopt});
  // Unset memory falls back to the 4096 MB default, seen below as -Xmx4096M.
  in.memory_mb = std::nullopt;
  auto args = build_launch_arguments(in, kSettings);
  ASSERT_TRUE(args.ok()) << args.error();
  const std::string cp = "/games/Pack/libraries/a.jar;/games/Pack/versions/1.20.1/client.jar";
  // Order: fixed JVM options, then the profile's jvm entries with placeholders filled. The
  // osx-only entry is absent and ${unknown} stays verbatim. Then come -cp and the profile's
  // mainClass. The game options end with the profile's game entries, where the allow-all rule
  // keeps --fml.forgeVersion. With no asset index in the pack, --assetIndex falls back to the game
  // version 1.20.1.
  EXPECT_EQ(*args, (Args{
                       "-Xmx4096M",
                       "-XX:+UseG1GC",
                       "-Djava.library.path=" + d + "/natives",
                       "-Dveskonetwork.ipcPort=45678",
                       "-Dveskonetwork.ipcNonce=0123456789abcdef0123456789abcdef",
                       "-Dveskonetwork.allowedServers=example.net,www.example.net,192.0.2.7",
                       "-DlibraryDirectory=" + d + "/libraries",
                       "-p",
                       d + "/libraries/x/a.jar;" + d + "/libraries/y/b.jar",
                       "-Dversion=1.20.1-forge-47.2.0",
                       "-Dcp=" + cp,
                       "-Dkeep=${unknown}",
                       "-cp",
                       cp,
                       "fake.forge.GameMain",
                       "--username",
                       "Steve-01 X",
                       "--version",
                       "1.20.1-forge-47.2.0",
                       "--gameDir",
                       d,
                       "--assetsDir",
                       d + "/assets",
                       "--assetIndex",
                       "1.20.1",
                       "--version-type",
                       "VeskoNetwork",
                       "--accessToken",
                       "fedcba9876543210fedcba9876543210",
                       "--userType",
                       "legacy",
                       "--launchTarget",
                       "forgeclient",
                       "--fml.forgeVersion",
                       "47.2.0",
                   }));
}

// Loader names match without regard to case ("Fabric" and "forge" both launch above), but the
// refusal quotes the name as stored.
TEST(LaunchArguments, OtherLoaderNotSupportedInItsStoredCase) {
  auto args = build_launch_arguments(
      inputs("/games/Pack", {"1.20.1", "Quilt", "1", std::nullopt, std::nullopt}), kSettings);
  EXPECT_EQ(args.error(), "Loader Quilt is not supported.");
}

// Requested to resulting megabytes: unset gives 4096, and anything below 1024 (0, 1000) is raised
// to 1024. Values from 1024 to 32768 pass unchanged (1025, 32768), and anything above (65536) is
// cut to 32768.
TEST(LaunchArguments, MemoryClamp) {
  struct Case {
    std::optional<std::uint32_t> in;
    std::uint32_t out;
  } cases[] = {{std::nullopt, 4096}, {0, 1024},      {1000, 1024},
               {1025, 1025},         {32768, 32768}, {65536, 32768}};
  for (const auto& c : cases) EXPECT_EQ(launch_memory_mb(c.in), c.out);
}

// Pins the production HTTP client settings: user agents carrying the launcher version, connect and
// total timeouts, and the two-second early-exit window. It also pins ':' as this host's class path
// separator, unlike the ';' the builder is handed above.
TEST(LaunchSettingsTest, ProductionClientValues) {
  EXPECT_EQ(playtime_client.user_agent, "VeskoNetwork-Launcher/0.1.2");
  EXPECT_EQ(playtime_client.connect_timeout, std::chrono::seconds(4));
  EXPECT_EQ(playtime_client.total_timeout, std::chrono::seconds(10));
  EXPECT_EQ(skin_client.user_agent, "VeskoNetwork-Launcher/0.1.2");
  EXPECT_EQ(skin_client.total_timeout, std::chrono::seconds(8));
  EXPECT_EQ(minecraft_profile_client.user_agent,
            "VeskoNetwork-Launcher/" + std::string(kLauncherVersion));
  EXPECT_EQ(minecraft_profile_client.total_timeout, std::chrono::seconds(20));
  EXPECT_EQ(kEarlyExitWindow, std::chrono::seconds(2));
  EXPECT_EQ(platform::kClassPathSeparator, ":");
}

}  // namespace
}  // namespace vesko::launcher
