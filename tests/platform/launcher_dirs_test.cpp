/*
 * Tests the launcher's folders, which all sit under the roaming data folder, and
 * find_program_in_path, which searches PATH in the given environment for an executable.
 */
#include "platform/launcher_dirs.hpp"

#include <gtest/gtest.h>

#include "platform/program_search.hpp"
#include "support/temp_dir.hpp"

namespace vesko::platform {
namespace {

// Nothing is cached: setting XDG_DATA_HOME changes the next call's result.
TEST(LauncherDirs, FollowTheRoamingFolderOnEveryCall) {
  MapEnvironment env;
  env.set("HOME", "/home/p");
  EXPECT_EQ(launcher_data_dir(env)->string(), "/home/p/.local/share/vekso-launcher");
  env.set("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(launcher_data_dir(env)->string(), "/xdg/vekso-launcher");
  EXPECT_EQ(java_runtime_dir(env)->string(), "/xdg/vekso-launcher/runtimes/java-17");
  EXPECT_EQ(default_instances_dir(env)->string(), "/xdg/vekso-launcher/instances");
}

// All three folders fail with the same text when neither HOME nor XDG_DATA_HOME is set.
TEST(LauncherDirs, NoRoamingFolderFailsWithOneText) {
  MapEnvironment env;
  EXPECT_EQ(launcher_data_dir(env).error(), "Could not find system data directory");
  EXPECT_EQ(java_runtime_dir(env).error(), "Could not find system data directory");
  EXPECT_EQ(default_instances_dir(env).error(), "Could not find system data directory");
}

TEST(ProgramSearch, FirstExecutableFileOnPathWins) {
  testing::TempDir dir;
  testing::write_file(dir / "a/java", "x");             // not executable
  std::filesystem::create_directories(dir / "b/java");  // a folder
  testing::write_file(dir / "c/java", "#!/bin/sh\n", true);
  testing::write_file(dir / "d/java", "#!/bin/sh\n", true);
  auto in = [&](const char* sub) { return (dir / sub).string(); };
  MapEnvironment env;
  // PATH starts with two empty entries and a missing folder. a/java is not executable and b/java
  // is a folder, so c wins over the later d.
  env.set("PATH",
          "::" + in("missing") + ":" + in("a") + ":" + in("b") + ":" + in("c") + ":" + in("d"));
  EXPECT_EQ(find_program_in_path("java", env), dir / "c/java");
  EXPECT_EQ(find_program_in_path("javac", env), std::nullopt);
  // With no PATH at all, nothing is found.
  EXPECT_EQ(find_program_in_path("java", MapEnvironment()), std::nullopt);
}

}  // namespace
}  // namespace vesko::platform
