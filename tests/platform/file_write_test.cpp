/*
 * Tests replace_file, which gives a path new content as a whole. The tests check that an old copy
 * already open stays intact and that a symbolic link is replaced rather than followed. A failure
 * returns the system's error text and leaves no temporary file behind. The tests also cover file
 * modes under a fixed umask, names at the system's length limit, and eight threads writing the
 * same target at once. Most tests end by listing the folder, so that any leftover temporary would
 * show up.
 */
#include "platform/file_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace vesko::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The names are sorted so that comparisons do not depend on the order in which the directory lists
// its entries.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, TheOldFileStaysWholeUntilTheNewOneTakesItsName) {
  TempDir dir;
  write_file(dir / "pack.json", "old content");
  // A reader that opened the old file (here: a second name for it) keeps
  // the old bytes whole; the name then holds the new ones.
  fs::create_hard_link(dir / "pack.json", dir / "reader");
  ASSERT_TRUE(replace_file(dir / "pack.json", "new").ok());
  EXPECT_EQ(read_file(dir / "pack.json"), "new");
  EXPECT_EQ(read_file(dir / "reader"), "old content");
  // Only the two names remain, so the temporary used to write the new content has taken over the
  // target's name.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pack.json", "reader"}));
}

TEST(ReplaceFile, ALinkIsReplacedAndWhatItPointsToLeftAlone) {
  TempDir dir;
  write_file(dir / "elsewhere", "not ours");
  fs::create_symlink(dir / "elsewhere", dir / "link");
  // This link points at a file that does not exist. Replacing it must still work, and must not
  // create the file it points to.
  fs::create_symlink(dir / "missing", dir / "dangling");
  ASSERT_TRUE(replace_file(dir / "link", "ours").ok());
  ASSERT_TRUE(replace_file(dir / "dangling", "ours too").ok());
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(read_file(dir / "link"), "ours");
  EXPECT_EQ(read_file(dir / "elsewhere"), "not ours");
  EXPECT_EQ(read_file(dir / "dangling"), "ours too");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ReplaceFile, AFailureLeavesNoTemporaryAndSaysWhy) {
  TempDir dir;
  fs::create_directories(dir / "taken" / "inside");
  auto status = replace_file(dir / "taken", "x");
  ASSERT_FALSE(status.ok());
  // Errors read as the system's message followed by the errno value in parentheses.
  EXPECT_EQ(status.error(), "Is a directory (os error 21)");
  // The directory in the way is untouched, and no temporary sits beside it.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"taken"}));
  EXPECT_EQ(replace_file(dir / "no-folder" / "f", "x").error(),
            "No such file or directory (os error 2)");
}

// lstat reports on a link itself, not on its target. The mask keeps only the permission bits.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the process's umask for one scope.
class Umask {
 public:
  // The constructor installs the mask and keeps the previous one. The destructor puts that one
  // back, so later tests see the mask they started with.
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(before_); }

 private:
  mode_t before_;
};

TEST(ReplaceFile, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  TempDir dir;
  // With umask 022, a new file made with 0666 gets 0644.
  Umask mask(022);
  struct Case {
    const char* name;
    mode_t before;
  } cases[] = {{"private", 0600},
               {"group readable", 0640},
               {"read only", 0444},
               {"executable", 0755},
               {"wider than the umask", 0666}};
  for (const auto& c : cases) {
    write_file(dir / c.name, "old");
    ASSERT_EQ(::chmod((dir / c.name).c_str(), c.before), 0);
    ASSERT_TRUE(replace_file(dir / c.name, "new").ok()) << c.name;
    EXPECT_EQ(read_file(dir / c.name), "new") << c.name;
    EXPECT_EQ(mode_of(dir / c.name), c.before) << c.name;
  }
  ASSERT_TRUE(replace_file(dir / "fresh", "new").ok());
  EXPECT_EQ(mode_of(dir / "fresh"), 0644u);
  // A link is replaced by a new file: the mode of what it pointed to is not taken.
  write_file(dir / "target", "theirs");
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0600), 0);
  fs::create_symlink(dir / "target", dir / "link");
  ASSERT_TRUE(replace_file(dir / "link", "ours").ok());
  // The link's replacement is a new file, so it gets 0644 from the umask and not 0600 from the old
  // target.
  EXPECT_EQ(mode_of(dir / "link"), 0644u);
  EXPECT_EQ(mode_of(dir / "target"), 0600u);
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ReplaceFile, NamesAsLongAsTheSystemAllowsAreWrittenLikeShortOnes) {
  TempDir dir;
  // 254 and 255 bytes, the longest a name may be, where a write in place
  // works; a shortened temporary name is cut between characters.
  struct Case {
    const char* name;
    std::string replaced;
    std::string created;
  } cases[] = {
      {"254 bytes", repeated("\u00e9", 127), "ab" + repeated("\u00e9", 126)},
      {"255 bytes", repeated("\u20ac", 85), "abc" + repeated("\u20ac", 84)},
  };
  for (const auto& c : cases) {
    // write_whole_file writes in place, so the name is proven valid before replace_file tries it.
    ASSERT_TRUE(write_whole_file(dir / c.replaced, "in place").ok()) << c.name;
    ASSERT_TRUE(replace_file(dir / c.replaced, "replaced").ok()) << c.name;
    EXPECT_EQ(read_file(dir / c.replaced), "replaced") << c.name;
    ASSERT_TRUE(replace_file(dir / c.created, "created").ok()) << c.name;
    EXPECT_EQ(read_file(dir / c.created), "created") << c.name;
  }
  const std::string too_long(256, 'x');
  // A 256-byte name is one byte over the limit and fails with errno 36.
  EXPECT_EQ(replace_file(dir / too_long, "x").error(), "File name too long (os error 36)");
  // The four names are the two replaced files and the two created ones.
  EXPECT_EQ(names_in(dir.path()).size(), 4u) << "no temporary is left";
}

TEST(ReplaceFile, ConcurrentWritersNeverShareATemporaryOrMixTheirBytes) {
  TempDir dir;
  // A leftover of a killed process that had this process's id stands where
  // the first temporary name would go.
  write_file(dir / (".target.tmp-" + std::to_string(::getpid()) + "-0"), "leftover");
  std::vector<std::string> contents;
  // There are eight 1 MiB contents, each one letter repeated, so a file mixing two writers would
  // match none of them.
  for (char c = 'a'; c < 'a' + 8; ++c) contents.emplace_back(1 << 20, c);
  std::vector<std::thread> writers;
  std::vector<int> ok(contents.size(), 0);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    writers.emplace_back([&, i] {
      for (int round = 0; round < 4; ++round)
        ok[i] += replace_file(dir / "target", contents[i]).ok();
    });
  }
  for (auto& w : writers) w.join();
  for (int n : ok) EXPECT_EQ(n, 4);
  const std::string final_content = read_file(dir / "target");
  // The final file equals exactly one writer's content.
  EXPECT_NE(std::find(contents.begin(), contents.end(), final_content), contents.end());
  EXPECT_EQ(names_in(dir.path()).size(), 2u);  // the target and the old leftover
}

}  // namespace
}  // namespace vesko::platform
