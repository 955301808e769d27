/*
 * Tests unpacking a gzipped tar runtime into a target folder. The first path component of every
 * entry is dropped, and an entry with nothing below that component is not written. Execute bits
 * survive while setuid is cleared, and symbolic and hard links read as their targets' content.
 * Entries whose names or link targets would leave the target are skipped without failing the whole
 * unpack, and a target reached through a linked folder is accepted. Input that is not an archive,
 * or a missing file, fails with the reader's own text.
 */
#include "commands/java_manager/runtime_tarball.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/tar_gz_writer.hpp"
#include "support/temp_dir.hpp"

namespace vesko::java_manager {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;
using Kind = TarEntry::Kind;

// The launcher entry is packed with mode 04755, so the test can see the execute bit kept and the
// setuid bit removed in the same file.
TEST(RuntimeTarball, DropsTheTopFolderAndKeepsExecuteBits) {
  testing::TempDir dir;
  testing::write_tar_gz(
      dir / "jre.tar.gz",
      {
          {"jdk-17.0.9+9-jre/", Kind::directory, "", 0755},
          {"jdk-17.0.9+9-jre/bin/java", Kind::file, "#!/bin/sh\n", 04755},
          {"jdk-17.0.9+9-jre/lib/modules", Kind::file, "data", 0644},
          {"jdk-17.0.9+9-jre/legal/NOTICE", Kind::symlink, "../lib/modules"},
          {"jdk-17.0.9+9-jre/lib/same", Kind::hardlink, "jdk-17.0.9+9-jre/lib/modules"},
          {"release", Kind::file, "top-level file", 0644},
      });
  // The target's parent folders do not exist yet, so the unpack must create them.
  auto target = dir / "runtimes/java-17";
  auto status = extract_runtime_tarball(dir / "jre.tar.gz", target);
  ASSERT_TRUE(status.ok()) << status.error();

  struct stat st {};
  ASSERT_EQ(::stat((target / "bin/java").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_FALSE(st.st_mode & S_ISUID);
  ASSERT_EQ(::stat((target / "lib/modules").c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_IXUSR);
  // The symlink "../lib/modules" resolves inside the stripped tree, so reading it gives the packed
  // "data".
  EXPECT_EQ(testing::read_file(target / "legal/NOTICE"), "data");
  EXPECT_EQ(testing::read_file(target / "lib/same"), "data");
  // "release" is only a top component; after stripping nothing remains, so it lands neither in the
  // target nor beside it.
  EXPECT_FALSE(fs::exists(target / "release"));
  EXPECT_FALSE(fs::exists(dir / "release"));
}

TEST(RuntimeTarball, NamesAndLinksLeavingTheTargetAreSkipped) {
  testing::TempDir dir;
  // A real file outside the target, so an escaping link or hard link would find something if it
  // were followed.
  testing::write_file(dir / "secret", "secret");
  testing::write_tar_gz(dir / "evil.tar.gz", {
                                                 {"top/../../escaped", Kind::file, "x"},
                                                 {"/abs/file", Kind::file, "x"},
                                                 {"top/out", Kind::symlink, "../../secret"},
                                                 {"top/abs", Kind::symlink, "/etc/passwd"},
                                                 {"top/hard", Kind::hardlink, "top/../../secret"},
                                                 {"top/ok", Kind::file, "fine"},
                                             });
  auto target = dir / "rt";
  auto status = extract_runtime_tarball(dir / "evil.tar.gz", target);
  // Skipping the escaping entries is not a failure: the unpack reports ok and still writes
  // "top/ok".
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_FALSE(fs::exists(dir / "escaped"));
  EXPECT_FALSE(fs::exists(fs::path("/abs/file")));
  // `symlink_status` is used so a dangling or outward-pointing link would count as present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "out")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "abs")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "hard")));
  EXPECT_EQ(testing::read_file(target / "ok"), "fine");
}

// The target path passes through a directory symlink, which must not be mistaken for an escape;
// the file lands in the real folder.
TEST(RuntimeTarball, TargetBelowALinkedFolder) {
  testing::TempDir dir;
  fs::create_directories(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "home");
  testing::write_tar_gz(dir / "jre.tar.gz", {{"jdk/bin/java", Kind::file, "x", 0755}});
  auto status = extract_runtime_tarball(dir / "jre.tar.gz", dir / "home/rt");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(testing::read_file(dir / "real/rt/bin/java"), "x");
}

// An error page stands in for the archive, which must fail with a non-empty reader message. A
// missing archive must mention "Failed to open".
TEST(RuntimeTarball, NotAnArchiveFailsWithTheReadersText) {
  testing::TempDir dir;
  testing::write_file(dir / "jre.tar.gz", "<html>502 Bad Gateway</html>");
  auto status = extract_runtime_tarball(dir / "jre.tar.gz", dir / "rt");
  ASSERT_FALSE(status.ok());
  EXPECT_FALSE(status.error().empty());
  auto missing = extract_runtime_tarball(dir / "missing.tar.gz", dir / "rt");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("Failed to open"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace vesko::java_manager
