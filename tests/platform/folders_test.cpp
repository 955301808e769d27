/*
 * Tests how platform folders are chosen from an environment map: the roaming data folder follows
 * the XDG rules, and the temp folder comes from TMPDIR.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>

namespace vesko::platform {
namespace {

TEST(Folders, RoamingAppDataFollowsXdgRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string, std::less<>> vars;
    const char* expected;  // nullptr: failure
  };
  // XDG_DATA_HOME is used only when it is set, not empty and absolute. Otherwise the folder is
  // HOME/.local/share, and with neither variable the call fails.
  const Case cases[] = {
      {"xdg set", {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/p"}}, "/data"},
      {"xdg empty", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.local/share"},
      {"xdg relative", {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/p"}}, "/home/p/.local/share"},
      {"home only", {{"HOME", "/home/p"}}, "/home/p/.local/share"},
      {"nothing", {}, nullptr},
  };
  for (const auto& c : cases) {
    auto dir = roaming_app_data_dir(MapEnvironment(c.vars));
    if (c.expected == nullptr) {
      EXPECT_FALSE(dir.ok()) << c.name;
    } else {
      ASSERT_TRUE(dir.ok()) << c.name;
      EXPECT_EQ(dir->string(), c.expected) << c.name;
    }
  }
}

TEST(Folders, TempDirDefaultsToTmp) {
  // With no TMPDIR the answer is /tmp; when TMPDIR is set, its value is returned as given.
  EXPECT_EQ(temp_dir(MapEnvironment()).string(), "/tmp");
  MapEnvironment env;
  env.set("TMPDIR", "/var/t");
  EXPECT_EQ(temp_dir(env).string(), "/var/t");
}

}  // namespace
}  // namespace vesko::platform
