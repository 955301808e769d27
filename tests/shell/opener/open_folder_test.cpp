// open_folder with a fake default handler: a desktop entry registered for
// folders in a private XDG configuration records what it was asked to open.
#include "shell/open_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

namespace fs = std::filesystem;

// GLib reads the XDG variables once, so they are set before any test runs.
const fs::path& xdg_root() {
  // Builds a private XDG tree once. It holds a recording script, a desktop entry that claims
  // inode/directory and runs that script, and a mimeapps.list that makes the entry the default. An
  // empty folder replaces the system data and config folders, so no installed handler is found.
  static const fs::path root = [] {
    char tmpl[] = "/tmp/vesko-xdg-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directories(dir / "data" / "applications");
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "empty");
    {
      std::ofstream script(dir / "record.sh");
      // The script appends its first argument to opened.log as one line.
      script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir / "opened.log").string() << "'\n";
    }
    // owner_all gives the owner read, write and execute rights, so the entry's Exec can run the
    // script.
    fs::permissions(dir / "record.sh", fs::perms::owner_all);
    std::ofstream(dir / "data" / "applications" / "fake-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake files\nMimeType=inode/directory;\nExec="
        << (dir / "record.sh").string() << " %u\n";
    std::ofstream(dir / "config" / "mimeapps.list")
        << "[Default Applications]\ninode/directory=fake-files.desktop\n";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir / "empty").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "empty").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return dir;
  }();
  return root;
}
// Initialising this at namespace scope runs xdg_root before any test, so the variables are already
// set when GLib reads them.
const bool kXdgReady = !xdg_root().empty();

// The handler runs as its own process, so this polls the log up to 100 times at 50 ms intervals
// (about 5 s) until it holds at least `expected` lines. With expected 0 it returns after the first
// read.
std::vector<std::string> opened(size_t expected) {
  const fs::path log = xdg_root() / "opened.log";
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) {
    lines.clear();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return lines;
}

class OpenFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kXdgReady);
    // Each test starts with no log, so opened() sees only its own launches.
    fs::remove(xdg_root() / "opened.log");
  }
  vesko::testing::TempDir dir_;
  // root_ is declared after dir_, so dir_ exists before its path is bound.
  const fs::path& root_ = dir_.path();
  GioOpener opener_;
};

TEST_F(OpenFolderTest, TrimsCreatesAndOpensWithTheDefaultHandler) {
  const std::string target = (root_ / "new folder" / "inner").string();
  // Tabs, spaces, a no-break space, a newline and an ideographic space around the path are
  // trimmed, and the missing parent "new folder" is created too.
  Status s = open_folder(opener_, "\t \u00a0" + target + "\n\u3000");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(opened(1), std::vector<std::string>{target});
  // Again: already there, only opened.
  ASSERT_TRUE(open_folder(opener_, target).ok());
  // Opening a folder that already exists still launches the handler, which gives a second log
  // line.
  EXPECT_EQ(opened(2).size(), 2u);
}

TEST_F(OpenFolderTest, FailureTexts) {
  // A string of nothing but whitespace, including U+2028, counts as empty.
  EXPECT_EQ(open_folder(opener_, " \t\n\u00a0\u2028 ").error(), "Folder path is empty.");
  EXPECT_EQ(open_folder(opener_, "").error(), "Folder path is empty.");
  std::ofstream(root_ / "file") << "x";
  // The path names an existing regular file, so creation fails and the text carries errno 17.
  EXPECT_EQ(open_folder(opener_, (root_ / "file").string()).error(),
            "Could not create folder: File exists (os error 17)");
  EXPECT_EQ(open_folder(opener_, (root_ / "file" / "sub").string())
                .error()
                .rfind("Could not create folder: ", 0),
            0u);
  // A NUL would cut the name short: nothing is created under the shorter one.
  EXPECT_EQ(open_folder(opener_, (root_ / "cut").string() + std::string("\0/x", 3)).error(),
            "Could not create folder: Invalid argument (os error 22)");
  // "cut" must not exist, which shows the name was not cut short at the NUL.
  EXPECT_FALSE(fs::exists(root_ / "cut"));
  // None of the failed calls launched the handler.
  EXPECT_TRUE(opened(0).empty());
}

TEST_F(OpenFolderTest, ARelativePathIsCreatedInTheCurrentFolder) {
  const fs::path before = fs::current_path();
  // The process's current folder is restored straight after the call, before any assertion could
  // return early.
  fs::current_path(root_);
  Status s = open_folder(opener_, "relative/dir");
  fs::current_path(before);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_TRUE(fs::is_directory(root_ / "relative" / "dir"));
  EXPECT_EQ(opened(1), std::vector<std::string>{(root_ / "relative" / "dir").string()});
}

TEST_F(OpenFolderTest, NoHandlerIsAnOpenFailure) {
  // A URL scheme nobody handles here.
  EXPECT_FALSE(opener_.open_url("vesko-test-nothing:x").ok());
}

}  // namespace
}  // namespace vesko::shell
