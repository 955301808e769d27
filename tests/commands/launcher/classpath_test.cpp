/*
 * Tests building a game's launch inputs from version JSON. `build_launch_classpath` maps each
 * library to a file under "libraries" and applies this host's OS rules. It drops native,
 * documentation and source jars, drops repeats that differ only in letter case or slash direction,
 * and stops at the first missing or escaping file while keeping the entries found before it. One
 * test parses the same document through the install's download planning, writes exactly the files
 * the install would fetch, and requires the class path to equal that list. The rest covers jar
 * collection from instance folders, reading JSON files, placeholder substitution, flattening
 * argument values and applying a loader profile.
 */
#include "commands/launcher/classpath.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/downloader/pack_install.hpp"
#include "commands/downloader/path_rules.hpp"
#include "commands/mojang/version_metadata.hpp"
#include "core/launcher_version.hpp"
#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

namespace fs = std::filesystem;
using formats::Value;
using testing::TempDir;
using testing::write_file;

// A parse failure is recorded with the offending text, and an empty `Value` is returned so the
// test continues to its own assertions.
Value json(std::string_view text) {
  auto v = formats::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : Value();
}

// "ORG/A/1/A-1.JAR" folds to the same path as org:a:1, so it is dropped as a repeat and its
// missing file is never checked. The osx-only org:b:1 and the plain org:b:1 share a path, so b
// appears once whichever way the rule goes here. The string entry is skipped.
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
  // The upper-case spelling has no file of its own here: the install fetched
  // that file once, under its first spelling.
  Status s = build_launch_classpath(profile, dir.path(), cp);
  ASSERT_FALSE(s.ok());
  // The error gives the full expected location of the first missing file.
  EXPECT_EQ(s.error(), "Runtime library missing: " +
                           (dir.path() / "libraries" / "org/missing/1/missing-1.jar").string() +
                           ". Reinstall the modpack from the launcher.");
  // Entries stop at the missing library; those before it are kept.
  EXPECT_EQ(cp.entries,
            (std::vector<std::string>{(dir.path() / "libraries" / "org/a/1/a-1.jar").string(),
                                      (dir.path() / "libraries" / "org/b/1/b-1.jar").string()}));
}

TEST(BuildLaunchClasspath, RulesAreThoseOfTheSystemTheInstallChoseLibrariesFor) {
  // The install picks libraries by this machine's rules; the class path must
  // agree, or a library it never fetched counts as missing.
  TempDir dir;
  write_file(dir / "libraries/org/here/1/here-1.jar", "");
  // Picks an OS name guaranteed not to be the host's: Linux on Windows, Windows everywhere else.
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

TEST(BuildLaunchClasspath, HoldsExactlyTheLibrariesTheInstallFetched) {
  // One version document read by the install and then by the launch: the
  // class path holds each jar the install fetched, once, and nothing else.
  const std::string host(platform::kHostRuleOsName);
  // The natives classifier for this host, so "native-here" names a native library on every host.
  const std::string natives = platform::host_natives_profile().classifier;
  // Builds a library entry with a name, optional rules and an artifact path; the url and sha1 are
  // filler that the download planning accepts.
  auto library = [](std::string_view name, std::string_view path, std::string_view rules = "") {
    std::string text = R"({"name":")" + std::string(name) + R"(",)";
    if (!rules.empty()) text += R"("rules":)" + std::string(rules) + ",";
    return text + R"("downloads":{"artifact":{"path":")" + std::string(path) +
           R"(","url":"u","sha1":"s"}}})";
  };
  const std::string natives_download =
      R"({")" + natives + R"(":{"path":"o/p-)" + natives + R"(.jar","url":"u","sha1":"s"}})";
  // Survivors: "plain" is kept. "later" is kept because an unknown action after an allow does not
  // exclude. "Case" is kept and its lower-case twin dropped, and the backslashed "slash" is kept.
  // Excluded: a rule with no action, a disallow for this host, entries with only natives, native
  // paths or classifiers in any case, javadoc or sources, a blank path, and a backslashed repeat
  // of "plain".
  const std::string libraries[] = {
      library("org:plain:1", "org/plain/1/plain-1.jar"),
      library("org:no-action:1", "org/no-action/1/no-action-1.jar",
              R"([{"os":{"name":")" + host + R"("}}])"),
      library("org:unknown-action-after-allow:1", "org/later/1/later-1.jar",
              R"([{"action":"allow"},{"action":"maybe"}])"),
      library("org:disallowed-here:1", "org/here/1/here-1.jar",
              R"([{"action":"disallow","os":{"name":")" + host + R"("}}])"),
      // Natives only.
      R"({"name":"org.lwjgl:lwjgl-platform:2.9.4","natives":{"linux":"natives-linux"},)"
      R"("downloads":{"classifiers":)" +
          natives_download + "}}",
      R"({"name":"org:no-artifact:1","downloads":{"artifact":null,"classifiers":)" +
          natives_download + "}}",
      // Natives by their path or their name, whatever the letter case.
      library("org:helper:1", "org/natives-helper/1/helper-1.jar"),
      library("org:upper:1", "org/upper/1/upper-1-Natives-x.jar"),
      library("org:native-here:1:" + natives, "org/native-here/1/native-here-1.jar"),
      library("org:native-elsewhere:1:natives-macos", "org/elsewhere/1/elsewhere-1.jar"),
      library("org:capital:1:Natives-" + host, "org/capital/1/capital-1.jar"),
      // Documentation and sources, whatever the letter case.
      library("org:doc:1:javadoc", "org/doc/1/doc-1-javadoc.jar"),
      library("org:src:1:Sources", "org/src/1/src-1-Sources.jar"),
      library("org:blank:1:javadoc", " "),
      // One file under two spellings, and one path with Windows separators.
      library("org:Case:1", "org/Case/1/Case-1.jar"),
      library("org:case:1", "org/case/1/case-1.jar"),
      library("org:plain:1", R"(org\\plain\\1\\plain-1.jar)"),
      library("org:slash:1", R"(org\\slash\\1\\slash-1.jar)"),
  };
  std::string list;
  for (const auto& l : libraries) list += (list.empty() ? "" : ",") + l;
  // A minimal version document; the client and asset index entries are there so the parse succeeds
  // and reaches the libraries.
  const Value document =
      json(R"({"downloads":{"client":{"url":"u","sha1":null}},"assetIndex":{"id":"5","url":"u"},)"
           R"("libraries":[)" +
           list + "]}");
  auto install = mojang::parse_version_downloads(document, "1", platform::host_natives_profile());
  ASSERT_TRUE(install.ok()) << install.error();
  downloader::DownloadQueue queue;
  // Passing the targets through the download queue yields the set the install would actually
  // fetch.
  for (const auto& target : install->library_targets) queue.queue_download(target);
  TempDir dir;
  std::vector<std::string> fetched;
  for (const auto& target : queue.targets()) {
    // Where the download puts it.
    const auto rel = downloader::safe_relative_path(target.path);
    ASSERT_TRUE(rel) << target.path;
    write_file(dir.path() / *rel, "");
    fetched.push_back((dir.path() / *rel).string());
  }
  EXPECT_EQ(fetched,
            (std::vector<std::string>{(dir / "libraries/org/plain/1/plain-1.jar").string(),
                                      (dir / "libraries/org/later/1/later-1.jar").string(),
                                      (dir / "libraries/org/Case/1/Case-1.jar").string(),
                                      (dir / "libraries/org/slash/1/slash-1.jar").string()}));
  // Natives are planned separately; none of them may appear on the class path.
  EXPECT_EQ(install->native_targets.size(), 3u);
  ClassPath cp;
  Status built = build_launch_classpath(document, dir.path(), cp);
  ASSERT_TRUE(built.ok()) << built.error();
  // The class path must equal the fetched list in content and in order.
  EXPECT_EQ(cp.entries, fetched);
}

TEST(BuildLaunchClasspath, PathsOutsideTheLibrariesFolderAreRefused) {
  TempDir dir;
  const fs::path game = dir / "game";
  write_file(game / "libraries/org/ok/1/ok-1.jar", "");
  // What an escaping entry would name, were it followed.
  write_file(dir / "evil.jar", "");
  write_file(game / "evil.jar", "");
  // A folder named like the "@ext" prefix exists, so those refusals do not rest on that folder
  // being absent.
  fs::create_directories(game / "libraries/a/b/1/b-1.");
  struct Case {
    const char* name;
    std::string library;
    // A name "group:artifact:version" maps to "group/artifact/version/artifact-version.jar". An
    // "@ext" suffix replaces "jar" after the dot, so "1@/../x" yields "b-1./../x". An empty group
    // yields a leading slash.
    std::string error;
  } cases[] = {
      {"artifact with ..", R"({"downloads":{"artifact":{"path":"../../evil.jar"}}})",
       R"(Library path "../../evil.jar" leaves the libraries folder.)"},
      {"absolute artifact",
       R"({"downloads":{"artifact":{"path":")" + (dir / "evil.jar").string() + R"("}}})",
       "Library path \"" + (dir / "evil.jar").string() + "\" leaves the libraries folder."},
      {"artifact with a drive", R"({"downloads":{"artifact":{"path":"C:/evil.jar"}}})",
       R"(Library path "C:/evil.jar" leaves the libraries folder.)"},
      {"artifact naming a folder", R"({"downloads":{"artifact":{"path":"org/ok/1/"}}})",
       R"(Library path "org/ok/1/" names no file.)"},
      {"artifact ending in a dot", R"({"downloads":{"artifact":{"path":"org/ok/1/."}}})",
       R"(Library path "org/ok/1/." names no file.)"},
      {"name with a .. artifact", R"({"name":"a:..:1"})",
       R"(Library path "a/../1/..-1.jar" leaves the libraries folder.)"},
      {"name with an empty group", R"({"name":":b:1"})",
       R"(Library path "/b/1/b-1.jar" leaves the libraries folder.)"},
      {"@ext on the version", R"({"name":"a:b:1@/../../../../../evil.jar"})",
       R"(Library path "a/b/1/b-1./../../../../../evil.jar" leaves the libraries folder.)"},
      {"@ext on the classifier", R"({"name":"a:b:1:c@x/../../../../../../evil.jar"})",
       R"(Library path "a/b/1/b-1-c.x/../../../../../../evil.jar" leaves the libraries folder.)"},
  };
  for (const auto& c : cases) {
    ClassPath cp;
    Status s = build_launch_classpath(
        json(R"({"libraries":[{"name":"org:ok:1"},)" + c.library + "]}"), game, cp);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error(), c.error) << c.name;
    // The valid first library is on the class path before the error stops the build.
    EXPECT_EQ(cp.entries, std::vector<std::string>{(game / "libraries/org/ok/1/ok-1.jar").string()})
        << c.name;
  }
}

TEST(CollectInstanceJars, SkipsReservedTopFoldersByExactNameAndSurvivesLinkCycles) {
  TempDir dir;
  for (const char* f : {"mods/a.jar", "Mods/b.jar", "config/mods/c.jar", "natives/d.jar",
                        "lib/E.JAR", "assets/x.jar", "downloads/y.jar", "lib/.jar"}) {
    // The expected result leaves out the top-level "mods", "natives", "assets" and "downloads" and
    // both files under "lib". "Mods" differs in letter case and "config/mods" is not at the top,
    // so both are kept.
    write_file(dir / f, "");
  }
  // A link from inside the tree back to its root; collection must still end.
  std::filesystem::create_directory_symlink(dir.path(), dir / "config/loop");
  std::vector<std::string> out;
  ASSERT_TRUE(collect_instance_jars(dir.path(), dir.path(), out).ok());
  // Sorted because traversal order is not fixed.
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{(dir / "Mods/b.jar").string(),
                                           (dir / "config/mods/c.jar").string()}));
}

TEST(CollectInstanceJars, AJarReachableThroughLinksIsListedOnce) {
  TempDir dir;
  write_file(dir / "lib/x.jar", "");
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directory_symlink(dir / "lib", dir / "alias");
  std::filesystem::create_directory_symlink(dir / "lib", dir / "config/alias");
  std::vector<std::string> out;
  ASSERT_TRUE(collect_instance_jars(dir.path(), dir.path(), out).ok());
  ASSERT_EQ(out.size(), 1u);
  // Only the file name is checked, since which of the three routes gets listed is left open.
  EXPECT_TRUE(out[0].ends_with("/x.jar")) << out[0];
}

TEST(CollectJarFiles, MissingFolderIsEmptyAndSubfoldersCount) {
  TempDir dir;
  std::vector<std::string> out;
  // A missing folder is not an error and adds nothing.
  ASSERT_TRUE(collect_jar_files(dir / "mods", out).ok());
  EXPECT_TRUE(out.empty());
  write_file(dir / "mods/sub/a.jar", "");
  write_file(dir / "mods/b.zip", "");
  // The same vector is reused: the jar in the subfolder is found, and the zip is ignored.
  ASSERT_TRUE(collect_jar_files(dir / "mods", out).ok());
  EXPECT_EQ(out, std::vector<std::string>{(dir / "mods/sub/a.jar").string()});
}

TEST(ReadJsonFile, MissingAndInvalidTexts) {
  TempDir dir;
  auto missing = read_json_file(dir / "none.json", "Forge profile");
  // The missing-file text carries the OS error in the form "(os error 2)" after the given label.
  EXPECT_EQ(missing.error(), "Forge profile missing: No such file or directory (os error 2)");
  write_file(dir / "bad.json", "{\n  \"a\": }");
  auto bad = read_json_file(dir / "bad.json", "Minecraft profile");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("Minecraft profile is invalid: ")) << bad.error();
  // A parse error reports where it happened, here on the second line.
  EXPECT_NE(bad.error().find("line 2"), std::string::npos) << bad.error();
}

TEST(Placeholders, SevenInOrderAndUnknownKept) {
  const std::filesystem::path game("/g");
  // Each "${library_directory}" becomes the game folder plus "libraries", and
  // "${classpath_separator}" becomes the separator argument.
  EXPECT_EQ(substitute_launch_placeholders(
                "${library_directory}/a${classpath_separator}${library_directory}/b", game, "v",
                ";", "cp"),
            "/g/libraries/a;/g/libraries/b");
  // An unknown placeholder such as "${other}" is left as written.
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
  // Strings are collected at any depth in order, and numbers and nulls are skipped. An object adds
  // its `value` string or array when its rules allow, or when it has no rules at all. The osx-only
  // "f" is left out, and an empty rule list with no value adds nothing.
  auto list = json(R"(["a",["b",["c",1,null]],{"rules":[{"action":"allow"}],"value":["d","e"]},
    {"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"f"},{"value":"g"},{"rules":[]}])");
  EXPECT_EQ(collect_argument_values(&list),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "g"}));
  // A null list yields an empty result.
  EXPECT_TRUE(collect_argument_values(nullptr).empty());
}

TEST(ApplyForgeProfile, IdWithoutForgeVersionIdAndMainClassRequired) {
  TempDir dir;
  // The id checked later is built from the pack's game version, loader name and loader version.
  formats::InstalledPack pack{"1.20.1", "forge", "47.2.0", std::nullopt, std::nullopt};
  // The profile is read from "versions/<id>/<id>.json", with the id built from the pack fields.
  auto missing = apply_forge_profile(dir.path(), pack, ";", "");
  EXPECT_EQ(missing.error(), "Forge profile missing: No such file or directory (os error 2)");
  write_file(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json", R"({"id":"x"})");
  // An `id` field is not enough; `mainClass` is required.
  EXPECT_EQ(apply_forge_profile(dir.path(), pack, ";", "").error(),
            "Forge profile does not contain mainClass.");
  write_file(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json", R"({"mainClass":"m"})");
  auto ok = apply_forge_profile(dir.path(), pack, ";", "");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->version_id, "1.20.1-forge-47.2.0");
  // With no arguments in the profile, both argument lists are empty.
  EXPECT_TRUE(ok->jvm_args.empty());
  EXPECT_TRUE(ok->game_args.empty());
}

}  // namespace
}  // namespace vesko::launcher
