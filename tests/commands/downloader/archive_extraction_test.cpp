/*
 * Checks the archive extraction routines against zip archives built on the fly and against stored
 * fixtures. Each test writes an archive into a ScratchFolder with testing::write_zip, runs one
 * routine into a target folder, and then compares the target's listing or file contents with the
 * expected result. The tests cover where each routine places or drops entries, which compression
 * methods it reads, and how it treats Unix link and mode bits. They also check how far extraction
 * gets before a failing entry, and how count_jar_files walks a folder that contains looping links.
 */
#include "commands/downloader/archive_extraction.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/downloader/extraction_test_support.hpp"
#include "support/deadline.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using test::listing;
using test::ScratchFolder;
using testing::ZipEntrySpec;

using Routine = std::function<Status(const fs::path&, const fs::path&)>;

// One row of the table test: a routine, the entries to zip, and the listing the target must show
// afterwards, where folder names end in a slash.
struct RoutineCase {
  const char* label;
  Routine routine;
  std::vector<ZipEntrySpec> entries;
  std::set<std::string> expected;  // what the target holds afterwards
};

// Turns plain names into entries that all use method 8 and carry a body derived from the name, so
// rows differ only in their names.
std::vector<ZipEntrySpec> named(const std::vector<std::string>& names) {
  std::vector<ZipEntrySpec> entries;
  for (const std::string& name : names) entries.emplace_back(name, "data of " + name, 8);
  return entries;
}

// Each routine's edge cases: the archive's entries and the target's listing.
TEST(ArchiveExtraction, EachRoutinePlacesAndSkipsEntriesByItsRules) {
  // Built with an explicit length of 12 so the embedded NUL stays in the name, since a bare
  // literal would end at it. The row expects this entry to be skipped.
  const std::string nul_name("nul\0name.txt", 12);
  // In the runtime rows the first folder of every name is dropped, so jdk-17/bin/javaw.exe lands
  // as bin/javaw.exe. The top-level file release has no such folder and is left out. In the mods
  // rows, C.JAR and MODS/ show that the .jar suffix and the mods/ prefix are matched
  // case-sensitively.
  const RoutineCase cases[] = {
      {"runtime top folder dropped",
       extract_runtime_archive,
       named({"jdk-17/", "jdk-17/bin/", "jdk-17/bin/javaw.exe", "release", "../evil.txt",
              "a/../../evil.txt"}),
       {"bin/", "bin/javaw.exe"}},
      {"runtime merges several top folders",
       extract_runtime_archive,
       named({"one/a.txt", "two/b/c.txt", "two/"}),
       {"a.txt", "b/", "b/c.txt"}},
      {"natives as stored, names made relative",
       extract_natives,
       named({"META-INF/MANIFEST.MF", "/etc/x", "C:\\x", "a/C:/x", "a/../b.txt", "../evil.txt",
              "a/../../evil.txt", nul_name}),
       {"META-INF/", "META-INF/MANIFEST.MF", "etc/", "etc/x", "x", "b.txt"}},
      {"natives: nested libraries also land on top",
       extract_natives,
       named({"windows/x64/lwjgl.dll", "lwjgl_opengl.dll", "windows/x86/LWJGL2.DLL",
              "linux/liblwjgl.so"}),
       {"windows/", "windows/x64/", "windows/x64/lwjgl.dll", "lwjgl.dll", "lwjgl_opengl.dll",
        "windows/x86/", "windows/x86/LWJGL2.DLL", "LWJGL2.DLL", "linux/", "linux/liblwjgl.so"}},
      {"whole-instance archive keeps the pack's entries",
       extract_modpack_archive,
       named({"Config/a.toml", "options.txt", "sub/options.txt", "saves/w/level.dat", "mods/x.jar",
              "config\\", "../evil.txt", "mods/../../evil.txt"}),
       {"config/", "config/a.toml", "options.txt", "mods/", "mods/x.jar"}},
      {"mods archive keeps jar files only",
       extract_mod_jars,
       named({"mods/", "mods/a.jar", "b.jar", "mods/readme.txt", "mods/C.JAR", "mods/sub/c.jar",
              "MODS/x.jar", "mods\\sub2\\", "../evil.jar", "a/../../evil.jar"}),
       {"a.jar", "b.jar", "sub/", "sub/c.jar", "MODS/", "MODS/x.jar"}},
  };
  // A fresh ScratchFolder per row keeps one row from seeing another row's files.
  for (const RoutineCase& c : cases) {
    ScratchFolder folder;
    testing::write_zip(folder / "archive.zip", c.entries);
    fs::path target = folder / "target";
    fs::create_directories(target);
    Status done = c.routine(folder / "archive.zip", target);
    ASSERT_TRUE(done.ok()) << c.label << ": " << done.error();
    EXPECT_EQ(listing(target), c.expected) << c.label;
    // Both escaping names climb exactly one level above target, which is the scratch folder
    // itself, so any file found there means a name got out.
    EXPECT_FALSE(fs::exists(folder / "evil.txt") || fs::exists(folder / "evil.jar")) << c.label;
  }
}

TEST(ArchiveExtraction, WritesEveryMethodsDataAndTheLaterOfTwoNestedLibraries) {
  ScratchFolder folder;
  // Both entries end in x.dll, and the top-level copy must hold "second", so the later entry in
  // the archive wins.
  std::vector<ZipEntrySpec> entries = {{"a/x.dll", "first", 8}, {"b/x.dll", "second", 12}};
  // Each method gets 300000 bytes of a single letter, 'a' + method % 26; for example, 93 % 26 = 15
  // gives 'p' and 95 % 26 = 17 gives 'r'.
  for (std::uint16_t method : {0, 8, 12, 14, 93, 95}) {
    entries.emplace_back("m" + std::to_string(method), std::string(300'000, 'a' + method % 26),
                         method);
  }
  testing::write_zip(folder / "natives.jar", entries);
  // The out folder does not exist yet, so extract_natives has to create the target itself.
  ASSERT_TRUE(extract_natives(folder / "natives.jar", folder / "out").ok());
  EXPECT_EQ(testing::read_file(folder / "out/a/x.dll"), "first");
  EXPECT_EQ(testing::read_file(folder / "out/x.dll"), "second");
  // Starts at 2 to skip the two x.dll entries checked above.
  for (std::size_t i = 2; i < entries.size(); ++i) {
    EXPECT_TRUE(testing::read_file(folder / "out" / entries[i].name) == entries[i].data)
        << entries[i].name;
  }
  // Extracts a second archive into the same out folder; the fixture's expected content comes from
  // test::far_distance_text.
  ASSERT_TRUE(extract_natives(test::fixture("deflate64.zip"), folder / "out").ok());
  EXPECT_TRUE(testing::read_file(folder / "out/far.txt") == test::far_distance_text());
}

TEST(ArchiveExtraction, WritesLinksAsPlainFilesAndSetsNoModes) {
  ScratchFolder folder;
  ZipEntrySpec link("link", "/etc/passwd", 0);
  // The Unix mode sits in the upper 16 bits of the external attributes; 0120777 marks a symbolic
  // link, and 0100755 below marks an executable regular file.
  link.external_attributes = 0120777u << 16;
  ZipEntrySpec tool("tool.sh", "#!/bin/sh\n", 8);
  tool.external_attributes = 0100755u << 16;
  ZipEntrySpec kept("kept.txt", "new text", 8);
  testing::write_zip(folder / "modes.zip", {link, tool, kept});
  fs::path target = folder / "out";
  fs::create_directories(target);
  // The old text is longer than the new one, so a leftover tail would show if the file were not
  // truncated. The owner-only mode then checks that extraction leaves the existing mode as it
  // found it.
  testing::write_file(target / "kept.txt", "old text that is longer");
  fs::permissions(target / "kept.txt", fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(extract_natives(folder / "modes.zip", target).ok());
  // The link entry becomes a regular file whose content is the link's target text.
  EXPECT_FALSE(fs::is_symlink(target / "link"));
  EXPECT_TRUE(fs::is_regular_file(target / "link"));
  EXPECT_EQ(testing::read_file(target / "link"), "/etc/passwd");
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // No execute bit from the archive reaches the extracted file.
  EXPECT_EQ(fs::status(target / "tool.sh").permissions() & exec, fs::perms::none);
  EXPECT_EQ(testing::read_file(target / "kept.txt"), "new text");
  EXPECT_EQ(fs::status(target / "kept.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

struct FailureCase {
  const char* label;
  fs::path archive;
  std::string expected_error;
  std::set<std::string> expected;  // what is left in the target
};

TEST(ArchiveExtraction, StopsAtTheFailingEntryAndKeepsWhatCameBefore) {
  ScratchFolder folder;
  ZipEntrySpec bad_crc("bad.txt", "damaged", 8);
  // The stored CRC does not match the data, and the row below expects bad.txt to remain on disk
  // after the check fails.
  bad_crc.crc_override = 0xDEADBEEF;
  testing::write_zip(folder / "crc.zip", {{"good.txt", "fine", 8}, bad_crc, {"after.txt", "x", 8}});
  ZipEntrySpec ppmd("ppmd.bin", "data", 0);
  // The data is stored plainly, but the header claims method 98, so only the method check can
  // reject it.
  ppmd.declared_method = 98;
  testing::write_zip(folder / "method.zip", {{"good.txt", "fine", 8}, ppmd, {"after.txt", "x", 8}});
  // An HTML page saved under a zip name, which has no end of central directory record.
  testing::write_file(folder / "page.zip", "<html>Service Unavailable</html>");

  // Entries before the failing one stay written and later ones are never reached. An encrypted
  // entry or one with an unsupported method leaves no file of its own.
  const FailureCase cases[] = {
      {"AES",
       test::fixture("aes.zip"),
       "Zip entry \"secret.txt\" is encrypted, which is not supported",
       {"plain.txt"}},
      {"ZipCrypto",
       test::fixture("zipcrypto.zip"),
       "Zip entry \"secret.txt\" is encrypted, which is not supported",
       {"plain.txt"}},
      {"bad CRC",
       folder / "crc.zip",
       "CRC-32 mismatch in zip entry \"bad.txt\" (expected 0xdeadbeef, got 0xdcc8afeb)",
       {"good.txt", "bad.txt"}},
      {"unsupported method",
       folder / "method.zip",
       "Zip entry \"ppmd.bin\" uses compression method 98, which is not supported",
       {"good.txt"}},
      {"not a zip",
       folder / "page.zip",
       "Not a zip archive (no end of central directory record)",
       {}},
      {"missing archive", folder / "missing.zip", "No such file or directory (os error 2)", {}},
  };
  for (const FailureCase& c : cases) {
    // Each row gets its own target named after its label, because all rows share one scratch
    // folder.
    fs::path target = folder / (std::string("out-") + c.label);
    fs::create_directories(target);
    Status done = extract_natives(c.archive, target);
    ASSERT_FALSE(done.ok()) << c.label;
    EXPECT_EQ(done.error(), c.expected_error) << c.label;
    EXPECT_EQ(listing(target), c.expected) << c.label;
  }
}

TEST(ArchiveExtraction, PassesOnTheFileSystemsText) {
  ScratchFolder folder;
  testing::write_zip(folder / "a.zip", {{"bin/x", "x", 8}});
  // A plain file named bin blocks the bin folder that the entry needs, and the OS error text comes
  // back unchanged.
  testing::write_file(folder / "bin", "a file where a folder is needed");
  Status done = extract_natives(folder / "a.zip", folder.path());
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "Not a directory (os error 20)");
}

TEST(CountJarFiles, CountsJarsBelowAFolder) {
  ScratchFolder folder;
  // A missing folder counts as zero rather than as an error.
  EXPECT_EQ(*count_jar_files(folder / "missing"), 0u);
  fs::create_directories(folder / "mods/x");
  // Only a.jar and x/c.jar count: b.JAR fails the case-sensitive suffix, and a name that is just
  // .jar does not count.
  for (const char* name : {"a.jar", "b.JAR", "x/c.jar", ".jar", "notes.txt"}) {
    testing::write_file(folder / "mods" / name, "");
  }
  fs::create_directory_symlink(folder / "mods/x", folder / "mods/linked");
  Result<std::uint64_t> count = count_jar_files(folder / "mods");
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(*count, 2u);  // a.jar and x/c.jar; linked/ reaches x again and adds nothing

  // Pointing at a file instead of a folder is an error carrying the OS text.
  Result<std::uint64_t> on_file = count_jar_files(folder / "mods/a.jar");
  ASSERT_FALSE(on_file.ok());
  EXPECT_EQ(on_file.error(), "Not a directory (os error 20)");
}

TEST(CountJarFiles, LinksBackUpTheTreeAreNotWalkedAgain) {
  ScratchFolder folder;
  testing::write_file(folder / "mods/a.jar", "");
  testing::write_file(folder / "mods/deep/b.jar", "");
  // Two links to the folder itself and one from below back to the top:
  // followed without a guard, the walk branches at every level.
  fs::create_directory_symlink(folder / "mods", folder / "mods/self");
  fs::create_directory_symlink(folder / "mods", folder / "mods/again");
  fs::create_directory_symlink(folder / "mods", folder / "mods/deep/up");
  // Starts as a failure so that the assertion below fails if the lambda never assigns a result.
  Result<std::uint64_t> count = fail(std::string("not run"));
  // finish_within runs the count under a 20 second limit, so a walk that branches without end
  // cannot pass.
  testing::finish_within(std::chrono::seconds(20), "count_jar_files",
                         [&] { count = count_jar_files(folder / "mods"); });
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(*count, 2u);
}

}  // namespace
}  // namespace vesko::downloader
