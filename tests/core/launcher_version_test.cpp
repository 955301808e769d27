// The generated version header: one version, stated alike in each form.
#include "core/launcher_version.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vesko {
namespace {

TEST(LauncherVersion, TextPartsAndUserAgentAgree) {
  const std::string text(kLauncherVersion);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d+\.\d+)"))) << text;
  EXPECT_EQ(std::to_string(kLauncherVersionMajor) + "." + std::to_string(kLauncherVersionMinor) +
                "." + std::to_string(kLauncherVersionPatch),
            text);
  EXPECT_EQ(kLauncherUserAgent, "VeskoNetwork-Launcher/" + text);
}

}  // namespace
}  // namespace vesko
