/*
 * Tests ensure_private_folder, which creates a folder with its parents as 0700 or narrows an
 * existing one of the current user to 0700. It refuses a symbolic link, even a dangling one, and
 * refuses a folder of another user. Refused folders and link targets keep their modes.
 */
#include "platform/private_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace vesko::platform {
namespace {

namespace fs = std::filesystem;

// lstat is used so a link is reported as a link, not as what it points to.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrivateFolder, CreatedWithItsParentsForTheOwnerAlone) {
  testing::TempDir dir;
  const fs::path folder = dir / "a/b/updates";
  ASSERT_TRUE(ensure_private_folder(folder).ok());
  EXPECT_EQ(mode_of(folder), 0700u);
  // Again: still fine, nothing changes.
  ASSERT_TRUE(ensure_private_folder(folder).ok());
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PrivateFolder, AnOwnFolderOpenToOthersIsNarrowed) {
  testing::TempDir dir;
  const fs::path folder = dir / "updates";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  ASSERT_TRUE(ensure_private_folder(folder).ok());
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PrivateFolder, ALinkIsRefusedAndItsTargetLeftAlone) {
  testing::TempDir dir;
  fs::create_directory(dir / "elsewhere");
  ::chmod((dir / "elsewhere").c_str(), 0755);
  fs::create_directory_symlink(dir / "elsewhere", dir / "updates");
  auto status = ensure_private_folder(dir / "updates");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(),
            "Refusing to use the folder " + (dir / "updates").string() + ": it is a symbolic link");
  // The target behind the link keeps its 0755.
  EXPECT_EQ(mode_of(dir / "elsewhere"), 0755u);

  // A dangling link too: nothing is created behind it.
  fs::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_FALSE(ensure_private_folder(dir / "dangling").ok());
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(PrivateFolder, AnotherUsersFolderIsRefusedUnchanged) {
  testing::TempDir dir;
  fs::path folder;
  // When running as root, the test makes a folder and gives it to another uid. Otherwise /usr,
  // owned by root, is already another user's.
  if (::geteuid() == 0) {
    folder = dir / "updates";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  } else {
    folder = "/usr";  // root's
  }
  const unsigned before = mode_of(folder);
  auto status = ensure_private_folder(folder);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(),
            "Refusing to use the folder " + folder.string() + ": it belongs to another user");
  // Refusal changes nothing, not even a 0777 folder.
  EXPECT_EQ(mode_of(folder), before);
}

TEST(PrivateFolder, AFileInItsPlaceFailsWithTheSystemsText) {
  testing::TempDir dir;
  testing::write_file(dir / "updates", "x");
  auto status = ensure_private_folder(dir / "updates");
  ASSERT_FALSE(status.ok());
  // A plain file at the path gives EEXIST's text and keeps its content.
  EXPECT_EQ(status.error(), "File exists (os error 17)");
  EXPECT_EQ(testing::read_file(dir / "updates"), "x");
}

}  // namespace
}  // namespace vesko::platform
