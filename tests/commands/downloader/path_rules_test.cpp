/*
 * Table-driven tests for the path rules that guard every name taken from archives and metadata.
 * Each Case pairs an input with the path expected in generic form, or with none when the input is
 * refused. generic() converts the optional result so tables compare alike on every platform.
 */
#include "commands/downloader/path_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesko::downloader {
namespace {

struct Case {
  std::string input;
  std::optional<std::string> expected;  // generic form; none: refused
};

// generic_string writes '/' as the separator, so backslash inputs can be checked against
// forward-slash expectations.
std::optional<std::string> generic(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  return path->generic_string();
}

// Roots, drive prefixes and server/share prefixes are dropped, and ".." is resolved while it stays
// inside the target. An entry that climbs out, contains NUL, or has a drive-like colon after the
// first component is refused. "a/1:c" is kept, so not every colon is refused.
TEST(ContainedEntryPath, KeepsNamesInsideTheTarget) {
  const Case cases[] = {
      {"jdk-17/bin/javaw.exe", "jdk-17/bin/javaw.exe"},
      {"../evil.txt", std::nullopt},
      {"a/../../evil.txt", std::nullopt},
      {"a/../b.txt", "b.txt"},
      {"/etc/x", "etc/x"},
      {"C:\\x", "x"},
      {"C:x", "x"},
      {"a/C:/x", std::nullopt},
      {"a/b:c", std::nullopt},
      {"a/1:c", "a/1:c"},
      {std::string("nul\0name.txt", 12), std::nullopt},
      {"\\\\server\\share\\x.txt", "x.txt"},
      {"//server/share/dir/x.txt", "dir/x.txt"},
      {"//server", "server"},
      {"///etc/x", "etc/x"},
      {"\\\\server\\\\x", "server/x"},
      {"\\\\?\\C:\\x", "x"},
      {"a\\b\\c.txt", "a/b/c.txt"},
      {"a//./b/", "a/b"},
      {"./", ""},
      {"..", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generic(contained_entry_path(c.input)), c.expected) << c.input;
  }
}

// Only relative paths of plain and "." components pass. "." is kept as written. Any "..", root or
// drive is refused, including one hidden behind backslashes.
TEST(SafeRelativePath, AcceptsOnlyNormalAndCurrentComponents) {
  const Case cases[] = {
      {"mods/a.jar", "mods/a.jar"},
      {"./a", "./a"},
      {"a\\b", "a/b"},
      {"", ""},
      {"a/../b", std::nullopt},
      {"../a", std::nullopt},
      {"/a", std::nullopt},
      {"\\a", std::nullopt},
      {"C:a", std::nullopt},
      {"C:\\a", std::nullopt},
      {"\\\\server\\share\\a", std::nullopt},
      {"downloads/instance-..\\..\\x.zip", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generic(safe_relative_path(c.input)), c.expected) << c.input;
  }
}

// Exactly one leading lowercase "mods/" is dropped. The name must end in lowercase ".jar" and have
// a non-empty stem, and "MODS/" is not stripped.
TEST(ModJarRelativePath, DropsOneLeadingModsFolderAndWantsAJar) {
  const Case cases[] = {
      {"mods/sodium.jar", "sodium.jar"},
      {"extra/x.jar", "extra/x.jar"},
      {"MODS/x.jar", "MODS/x.jar"},
      {"mods/sub/c.jar", "sub/c.jar"},
      {"b.jar", "b.jar"},
      {"mods/mods/d.jar", "mods/d.jar"},
      {"mods/readme.txt", std::nullopt},
      {"mods/C.JAR", std::nullopt},
      {"mods/.jar", std::nullopt},
      {"mods", std::nullopt},
      {"", std::nullopt},
      {"mods/../x.jar", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generic(mod_jar_relative_path(c.input)), c.expected) << c.input;
  }
}

// The first component is matched to the managed folders or top-level files ignoring case, and is
// lowercased. Deeper components keep their case. Top-level file names count only at the top, and
// "./" or a leading root is refused.
TEST(IsPackManagedEntry, AcceptsThePacksFoldersAndTopLevelFilesUnderTheirOwnNames) {
  const Case cases[] = {
      {"Config/a.toml", "config/a.toml"},
      {"MODS/Sub/X.jar", "mods/Sub/X.jar"},
      {"ShaderPacks\\s.zip", "shaderpacks/s.zip"},
      {"options.txt", "options.txt"},
      {"SERVERS.DAT", "servers.dat"},
      {"mods/x.jar", "mods/x.jar"},
      {"defaultconfigs/a", "defaultconfigs/a"},
      {"kubejs", "kubejs"},
      {"scripts/s.zs", "scripts/s.zs"},
      {"resourcepacks/r.zip", "resourcepacks/r.zip"},
      {"shaderpacks/s.zip", "shaderpacks/s.zip"},
      {"sub/options.txt", std::nullopt},
      {"options.txt/x", std::nullopt},
      {"saves/w/level.dat", std::nullopt},
      {"shaderpacks/../x", std::nullopt},
      {"/mods/x.jar", std::nullopt},
      {"./mods/x.jar", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generic(is_pack_managed_entry(c.input)), c.expected) << c.input;
  }
}

// Only the last component is checked, ASCII case is ignored, and a name with an invalid byte or a
// trailing ".." is refused.
TEST(IsDllFileName, LooksAtTheFileNameIgnoringAsciiCase) {
  EXPECT_TRUE(is_dll_file_name("windows/x64/lwjgl.dll"));
  EXPECT_TRUE(is_dll_file_name("LWJGL.DLL"));
  EXPECT_FALSE(is_dll_file_name("a.dll.txt"));
  EXPECT_FALSE(is_dll_file_name("liblwjgl.so"));
  EXPECT_FALSE(is_dll_file_name("bad\xff.dll"));
  EXPECT_FALSE(is_dll_file_name("x.dll/.."));
}

// A plain name is one non-empty component with no separator, colon, NUL or control character,
// other than "." and "..". Non-ASCII bytes are allowed. check_plain_name puts the label and the
// quoted name into its error.
TEST(IsPlainName, OneNameWithoutFoldersDrivesOrControls) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"survival", true},
      {"1.20.1", true},
      {"fabric-loader-0.15.jar", true},
      {"..", false},
      {".", false},
      {"", false},
      {"a/b", false},
      {"a\\b", false},
      {"C:", false},
      {"x:y", false},
      {"../x", false},
      {std::string("a\0b", 3), false},
      {"tab\tname", false},
      {"\xd1\x81\xd0\xb1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_name(c.name), c.plain) << c.name;
  EXPECT_TRUE(check_plain_name("Pack id", "survival").ok());
  EXPECT_EQ(check_plain_name("Pack id", "../x").error(),
            "Pack id \"../x\" is not a plain file name.");
}

}  // namespace
}  // namespace vesko::downloader
