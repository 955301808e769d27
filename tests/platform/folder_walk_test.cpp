/*
 * Tests walk_folder_tree through the helper files_seen, which counts how often each file name is
 * reported under a 10-second limit. A folder reached by many links must be walked only once, and
 * link cycles must end. A folder refused by the enter callback must still be walked when it is
 * reached under another name.
 */
#include "platform/folder_walk.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/deadline.hpp"
#include "support/temp_dir.hpp"

namespace vesko::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// How often each file name was handed over by a walk from `root`.
std::map<std::string, int> files_seen(const fs::path& root, FolderVisit visit = {}) {
  // Counting by name makes a file reached twice show up as 2, not as one entry.
  std::map<std::string, int> seen;
  visit.on_file = [&](const fs::path& path) { ++seen[path.filename().string()]; };
  // The status starts as a failure, so a walk that never finishes still reports one.
  Status walked = fail(std::string("not run"));
  vesko::testing::finish_within(std::chrono::seconds(10), "walk_folder_tree",
                                [&] { walked = walk_folder_tree(root, visit); });
  EXPECT_TRUE(walked.ok()) << walked.error();
  return seen;
}

TEST(FolderWalk, AFolderReachedThroughManyLinksIsWalkedOnce) {
  TempDir dir;
  // Twenty levels, each with two links to the next: a walk that enters a
  // folder once per way to it makes a million visits.
  constexpr int kLevels = 20;
  std::map<std::string, int> expected;
  // Folder level n holds n.jar and two links, left and right, both to level n+1. Level 20 holds
  // only its jar.
  for (int level = 0; level <= kLevels; ++level) {
    const fs::path folder = dir / ("level" + std::to_string(level));
    const std::string jar = std::to_string(level) + ".jar";
    write_file(folder / jar, "");
    expected[jar] = 1;
    if (level == kLevels) break;
    const fs::path below = dir / ("level" + std::to_string(level + 1));
    fs::create_directory_symlink(below, folder / "left");
    fs::create_directory_symlink(below, folder / "right");
  }
  EXPECT_EQ(files_seen(dir / "level0"), expected);
}

TEST(FolderWalk, LinkCyclesAreCut) {
  TempDir dir;
  write_file(dir / "top.jar", "");
  write_file(dir / "a/b/deep.jar", "");
  // There are three links back up the tree: to the top, to a, and to b itself.
  fs::create_directory_symlink(dir.path(), dir / "a/b/to-top");
  fs::create_directory_symlink(dir / "a", dir / "a/b/to-a");
  fs::create_directory_symlink(dir / "a/b", dir / "a/b/to-self");
  EXPECT_EQ(files_seen(dir.path()), (std::map<std::string, int>{{"deep.jar", 1}, {"top.jar", 1}}));
}

TEST(FolderWalk, AFolderNotEnteredOneWayIsWalkedAnother) {
  TempDir dir;
  write_file(dir / "skipped/inside.jar", "");
  fs::create_directories(dir / "z");
  fs::create_directory_symlink(dir / "skipped", dir / "z/other-way");
  FolderVisit visit;
  // enter refuses only the name "skipped". The same folder reached as z/other-way has another
  // name, so it is entered and inside.jar is seen once.
  visit.enter = [](const fs::path& path) { return path.filename() != "skipped"; };
  EXPECT_EQ(files_seen(dir.path(), visit), (std::map<std::string, int>{{"inside.jar", 1}}));
}

}  // namespace
}  // namespace vesko::platform
