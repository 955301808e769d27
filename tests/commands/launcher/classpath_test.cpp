#include "commands/launcher/classpath.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/launcher_version.hpp"
#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

using formats::Value;
using testing::TempDir;
using testing::write_file;

Value json(std::string_view text) {
  auto v = formats::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : Value();
}

TEST(RulesAllow, LastApplyingRuleWins) {
  struct Case {
    const char* name;
    const char* entry;
    bool allowed;
  } cases[] = {
      {"no rules", R"({})", true},
      {"rules not an array", R"({"rules":{}})", true},
      {"empty rules", R"({"rules":[]})", false},
      {"allow, then other action for another os",
       R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}]})", true},
      {"allow only for another os", R"({"rules":[{"action":"allow","os":{"name":"linux"}}]})",
       false},
      {"allow then unconditional disallow",
       R"({"rules":[{"action":"allow"},{"action":"disallow"}]})", false},
      {"features ignored", R"({"rules":[{"action":"allow","features":{"is_demo_user":true}}]})",
       true},
      {"Windows with a capital W does not apply",
       R"({"rules":[{"action":"allow","os":{"name":"Windows"}}]})", false},
      {"windows applies", R"({"rules":[{"action":"allow","os":{"name":"windows"}}]})", true},
      {"missing action allows", R"({"rules":[{"os":{"name":"windows"}}]})", true},
      {"ALLOW in capitals disallows", R"({"rules":[{"action":"ALLOW"}]})", false},
      {"os name not a string applies", R"({"rules":[{"action":"allow","os":{"name":3}}]})", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules_allow(json(c.entry), platform::kWindowsRuleOsName), c.allowed) << c.name;
}

TEST(LibraryRelativePath, FromArtifactPathOrMavenName) {
  struct Case {
    const char* name;
    const char* library;
    std::optional<std::string> path;
  } cases[] = {
      {"artifact path", R"({"downloads":{"artifact":{"path":"a/b/c.jar"}},"name":"x:y:1"})",
       "a/b/c.jar"},
      {"blank artifact path falls back to name",
       R"({"downloads":{"artifact":{"path":"  "}},"name":"org.example:lib:1.2"})",
       "org/example/lib/1.2/lib-1.2.jar"},
      {"three parts", R"({"name":"org.example:lib:1.2"})", "org/example/lib/1.2/lib-1.2.jar"},
      {"classifier", R"({"name":"org.example:lib:1.2:extra"})",
       "org/example/lib/1.2/lib-1.2-extra.jar"},
      {"extension on the version", R"({"name":"org.example:lib:1.2@zip"})",
       "org/example/lib/1.2/lib-1.2.zip"},
      {"extension on the classifier", R"({"name":"org.example:lib:1.2:extra@zip"})",
       "org/example/lib/1.2/lib-1.2-extra.zip"},
      {"parts after the fourth ignored", R"({"name":"a:b:1:c:d"})", "a/b/1/b-1-c.jar"},
      {"two parts skipped", R"({"name":"org.example:lib"})", std::nullopt},
      {"no name", R"({})", std::nullopt},
      {"natives classifier skipped", R"({"name":"org.example:lib:1.2:natives-windows"})",
       std::nullopt},
      {"javadoc in any case skipped",
       R"({"downloads":{"artifact":{"path":"a/lib-1-Javadoc.jar"}}})", std::nullopt},
      {"sources skipped", R"({"downloads":{"artifact":{"path":"a/lib-1-sources.jar"}}})",
       std::nullopt},
      {"resources kept", R"({"downloads":{"artifact":{"path":"a/resources-1.jar"}}})",
       "a/resources-1.jar"},
  };
  for (const auto& c : cases) EXPECT_EQ(library_relative_path(json(c.library)), c.path) << c.name;
}

TEST(BuildLaunchClasspath, DedupsByCaseAndSlashAndFailsOnAMissingFile) {
  TempDir dir;
  write_file(dir / "libraries/org/a/1/a-1.jar", "");
  write_file(dir / "libraries/org/b/1/b-1.jar", "");
  ClassPath cp;
  auto profile = json(R"({"libraries":[
    {"name":"org:a:1"},
    {"downloads":{"artifact":{"path":"ORG/A/1/A-1.JAR"}}},
    {"name":"org:b:1","rules":[{"action":"allow","os":{"name":"osx"}}]},
    {"name":"org:b:1"},
    "not an object",
    {"name":"org:missing:1"}]})");
  // A case-insensitive lookup is not what Linux does, so give the upper-case
  // variant a file of its own.
  write_file(dir / "libraries/ORG/A/1/A-1.JAR", "");
  Status s = build_launch_classpath(profile, dir.path(), cp);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "Runtime library missing: " +
                           (dir.path() / "libraries" / "org/missing/1/missing-1.jar").string() +
                           ". Reinstall the modpack from the launcher.");
  EXPECT_EQ(cp.entries,
            (std::vector<std::string>{(dir.path() / "libraries" / "org/a/1/a-1.jar").string(),
                                      (dir.path() / "libraries" / "org/b/1/b-1.jar").string()}));
}

TEST(BuildLaunchClasspath, RulesAreThoseOfTheSystemTheInstallChoseLibrariesFor) {
  // The install picks libraries by this machine's rules; the class path must
  // agree, or a library it never fetched counts as missing.
  TempDir dir;
  write_file(dir / "libraries/org/here/1/here-1.jar", "");
  const std::string other(platform::kHostRuleOsName == platform::kWindowsRuleOsName
                              ? platform::kLinuxRuleOsName
                              : platform::kWindowsRuleOsName);
  auto profile = json(R"({"libraries":[
    {"name":"org:here:1","rules":[{"action":"allow","os":{"name":")" +
                      std::string(platform::kHostRuleOsName) + R"("}}]},
    {"name":"org:other:1","rules":[{"action":"allow","os":{"name":")" +
                      other + R"("}}]}]})");
  ClassPath cp;
  ASSERT_TRUE(build_launch_classpath(profile, dir.path(), cp).ok());
  EXPECT_EQ(
      cp.entries,
      (std::vector<std::string>{(dir.path() / "libraries" / "org/here/1/here-1.jar").string()}));
}

TEST(CollectInstanceJars, SkipsReservedTopFoldersByExactNameAndSurvivesLinkCycles) {
  TempDir dir;
  for (const char* f : {"mods/a.jar", "Mods/b.jar", "config/mods/c.jar", "natives/d.jar",
                        "lib/E.JAR", "assets/x.jar", "downloads/y.jar", "lib/.jar"}) {
    write_file(dir / f, "");
  }
  std::filesystem::create_directory_symlink(dir.path(), dir / "config/loop");
  std::vector<std::string> out;
  ASSERT_TRUE(collect_instance_jars(dir.path(), dir.path(), out).ok());
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{(dir / "Mods/b.jar").string(),
                                           (dir / "config/mods/c.jar").string()}));
}

TEST(CollectJarFiles, MissingFolderIsEmptyAndSubfoldersCount) {
  TempDir dir;
  std::vector<std::string> out;
  ASSERT_TRUE(collect_jar_files(dir / "mods", out).ok());
  EXPECT_TRUE(out.empty());
  write_file(dir / "mods/sub/a.jar", "");
  write_file(dir / "mods/b.zip", "");
  ASSERT_TRUE(collect_jar_files(dir / "mods", out).ok());
  EXPECT_EQ(out, std::vector<std::string>{(dir / "mods/sub/a.jar").string()});
}

TEST(ReadJsonFile, MissingAndInvalidTexts) {
  TempDir dir;
  auto missing = read_json_file(dir / "none.json", "Forge profile");
  EXPECT_EQ(missing.error(), "Forge profile missing: No such file or directory (os error 2)");
  write_file(dir / "bad.json", "{\n  \"a\": }");
  auto bad = read_json_file(dir / "bad.json", "Minecraft profile");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("Minecraft profile is invalid: ")) << bad.error();
  EXPECT_NE(bad.error().find("line 2"), std::string::npos) << bad.error();
}

TEST(Placeholders, SevenInOrderAndUnknownKept) {
  const std::filesystem::path game("/g");
  EXPECT_EQ(substitute_launch_placeholders(
                "${library_directory}/a${classpath_separator}${library_directory}/b", game, "v",
                ";", "cp"),
            "/g/libraries/a;/g/libraries/b");
  EXPECT_EQ(substitute_launch_placeholders(
                "${natives_directory}|${version_name}|${classpath}|${launcher_name}|"
                "${launcher_version}|${other}",
                game, "1.20.1-forge-47.2.0", ";", "x.jar;y.jar"),
            "/g/natives|1.20.1-forge-47.2.0|x.jar;y.jar|VeskoNetwork|" +
                std::string(kLauncherVersion) + "|${other}");
  // A value inserted earlier is subject to the later steps.
  EXPECT_EQ(substitute_launch_placeholders("${version_name}", game, "${launcher_name}", ";", ""),
            "VeskoNetwork");
}

TEST(CollectArgumentValues, StringsAtAnyDepthAndRuledObjects) {
  auto list = json(R"(["a",["b",["c",1,null]],{"rules":[{"action":"allow"}],"value":["d","e"]},
    {"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"f"},{"value":"g"},{"rules":[]}])");
  EXPECT_EQ(collect_argument_values(&list),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "g"}));
  EXPECT_TRUE(collect_argument_values(nullptr).empty());
}

TEST(ApplyForgeProfile, IdWithoutForgeVersionIdAndMainClassRequired) {
  TempDir dir;
  formats::InstalledPack pack{"1.20.1", "forge", "47.2.0", std::nullopt, std::nullopt};
  auto missing = apply_forge_profile(dir.path(), pack, ";", "");
  EXPECT_EQ(missing.error(), "Forge profile missing: No such file or directory (os error 2)");
  write_file(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json", R"({"id":"x"})");
  EXPECT_EQ(apply_forge_profile(dir.path(), pack, ";", "").error(),
            "Forge profile does not contain mainClass.");
  write_file(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json", R"({"mainClass":"m"})");
  auto ok = apply_forge_profile(dir.path(), pack, ";", "");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->version_id, "1.20.1-forge-47.2.0");
  EXPECT_TRUE(ok->jvm_args.empty());
  EXPECT_TRUE(ok->game_args.empty());
}

}  // namespace
}  // namespace vesko::launcher
