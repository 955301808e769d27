/*
 * Tests two ways of applying an entry's rules for an os name, and how a library's class path jar
 * is found. Table cases feed the same entry to library_rules_allow and argument_rules_allow with
 * windows, then feed library entries to library_jar_path.
 */
#include "commands/mojang/version_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesko::mojang {
namespace {

using formats::Value;

Value json(std::string_view text) {
  auto v = formats::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : Value();
}

// With no rules, or rules that are not an array, both readings allow. An empty array allows
// nothing, so a rule must apply before anything is allowed. A later rule that applies overrides
// earlier ones. Os names must match in letter case, a non-string os name applies, and features are
// not looked at.
TEST(VersionRules, LibrariesAndArgumentsEachByTheirOwnReading) {
  struct Case {
    const char* name;
    const char* entry;
    bool library;
    bool argument;
  } cases[] = {
      {"no rules", R"({})", true, true},
      {"rules not an array", R"({"rules":{}})", true, true},
      {"empty rules", R"({"rules":[]})", false, false},
      {"allow, then disallow for another os",
       R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}]})", true, true},
      {"allow only for another os", R"({"rules":[{"action":"allow","os":{"name":"linux"}}]})",
       false, false},
      {"allow then unconditional disallow",
       R"({"rules":[{"action":"allow"},{"action":"disallow"}]})", false, false},
      {"features ignored", R"({"rules":[{"action":"allow","features":{"is_demo_user":true}}]})",
       true, true},
      {"Windows with a capital W does not apply",
       R"({"rules":[{"action":"allow","os":{"name":"Windows"}}]})", false, false},
      {"windows applies", R"({"rules":[{"action":"allow","os":{"name":"windows"}}]})", true, true},
      {"os name not a string applies", R"({"rules":[{"action":"allow","os":{"name":3}}]})", true,
       true},
      // Where the two readings part.
      {"missing action", R"({"rules":[{"os":{"name":"windows"}}]})", false, true},
      {"ALLOW in capitals", R"({"rules":[{"action":"ALLOW"}]})", false, false},
      {"allow, then an unknown action", R"({"rules":[{"action":"allow"},{"action":"maybe"}]})",
       true, false},
      {"allow, then an action that is not a string",
       R"({"rules":[{"action":"allow"},{"action":1}]})", true, true},
      {"disallow, then no action", R"({"rules":[{"action":"disallow"},{}]})", false, true},
  };
  // The readings part on actions. For libraries, only the texts allow and disallow count, and any
  // other rule is skipped. For arguments, a missing or non-string action counts as allow, and any
  // other text, even ALLOW, counts as disallow.
  for (const auto& c : cases) {
    EXPECT_EQ(library_rules_allow(json(c.entry), "windows"), c.library) << c.name;
    EXPECT_EQ(argument_rules_allow(json(c.entry), "windows"), c.argument) << c.name;
  }
}

// An artifact path that is not blank wins. Otherwise a name with at least three parts maps to
// folders: the group with dots turned into slashes, then the artifact and version. The file is
// artifact-version, then a dash and the classifier if there is one, with the extension after @ or
// jar. Example: org.example:lib:1.2:extra@zip gives org/example/lib/1.2/lib-1.2-extra.zip.
TEST(LibraryJarPath, FromArtifactPathOrMavenName) {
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
      {"natives only",
       R"({"name":"org.lwjgl:lwjgl-platform:2.9.4","natives":{"linux":"natives-linux"},
        "downloads":{"classifiers":{"natives-linux":{"path":"o/p.jar","url":"u","sha1":"s"}}}})",
       std::nullopt},
      {"no downloads: the name", R"({"name":"org.example:lib:1.2","downloads":{}})",
       "org/example/lib/1.2/lib-1.2.jar"},
      // What the install leaves out, the class path leaves out.
      {"not an object", R"("org.example:lib:1.2")", std::nullopt},
      {"refused by the rules", R"({"name":"a:b:1","rules":[]})", std::nullopt},
      {"natives, an artifact that is not an object",
       R"({"name":"a:b:1","downloads":{"artifact":null,"classifiers":{}}})", std::nullopt},
      {"artifact that is not an object, no natives: the name",
       R"({"name":"a:b:1","downloads":{"artifact":null}})", "a/b/1/b-1.jar"},
      {"natives by the name only",
       R"({"name":"a:b:1:natives-linux","downloads":{"artifact":{"path":"a/b.jar"}}})",
       std::nullopt},
      {"natives by the name in capitals",
       R"({"name":"a:b:1:NATIVES-windows","downloads":{"artifact":{"path":"a/b.jar"}}})",
       std::nullopt},
      {"natives in a folder name", R"({"downloads":{"artifact":{"path":"a/natives-x/b.jar"}}})",
       std::nullopt},
      {"natives in capitals", R"({"downloads":{"artifact":{"path":"a/b-1-Natives-x.jar"}}})",
       std::nullopt},
      {"sources in mixed case", R"({"downloads":{"artifact":{"path":"a/b-1-Sources.jar"}}})",
       std::nullopt},
      {"blank path, a documentation name",
       R"({"name":"a:b:1:javadoc","downloads":{"artifact":{"path":" "}}})", std::nullopt},
  };
  // Natives, sources and javadoc are dropped whether they show up in the name's classifier, a
  // folder or the file name, in any letter case; resources is kept. A library with natives
  // classifiers and no artifact object has no jar, while one with neither falls back to the name.
  for (const auto& c : cases) {
    EXPECT_EQ(library_jar_path(json(c.library), "windows"), c.path) << c.name;
  }
}

}  // namespace
}  // namespace vesko::mojang
