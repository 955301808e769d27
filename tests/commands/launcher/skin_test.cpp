/*
 * Tests the skin helpers: writing the skin-loader JSON config under the instance folder, cleaning
 * a nickname for use as a file name, and downloading a skin image into the local skin folder. The
 * model value in the config depends on the skin model text, and two of its three sources take
 * their roots from LaunchSettings. Both writers go through a temporary file, so a failed write
 * leaves an earlier file whole and no temporary behind.
 */
#include "commands/launcher/skin.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_server.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

using fakes::FakeServer;
using fakes::Reply;
using testing::TempDir;

// Settings whose network domain and publisher roots appear in the golden config.
const LaunchSettings kSettings{
    .network_domain = "example.net",
    .game_server_address = "192.0.2.7",
    .publisher_api_root = "https://api.example.com/",
    .publisher_session_root = "https://session.example.com/",
};

// In the expected text, the network domain becomes a www skin-profile root and the publisher roots
// fill the third source. Only the model value of the second source varies.
std::string golden_config(std::string_view model) {
  return R"({
  "cacheExpiry": 5,
  "enableCacheAutoClean": true,
  "enableCape": true,
  "enableDynamicSkull": true,
  "enableLocalProfileCache": false,
  "enableLogStdOut": false,
  "enableTransparentSkin": true,
  "forceDisableCache": true,
  "forceLoadAllTextures": false,
  "forceUpdateSkull": false,
  "loadlist": [
    {
      "name": "VeskoNetwork",
      "root": "https://www.example.net/api/skin-profile/",
      "type": "CustomSkinAPI"
    },
    {
      "checkPNG": false,
      "model": ")" +
         std::string(model) +
         R"(",
      "name": "LocalSkin",
      "skin": "LocalSkin/skins/{USERNAME}.png",
      "type": "Legacy"
    },
    {
      "apiRoot": "https://api.example.com/",
      "name": "Mojang",
      "sessionRoot": "https://session.example.com/",
      "type": "MojangAPI"
    }
  ],
  "threadPoolSize": 4,
  "version": "14.28"
})";
}

TEST(SkinLoaderConfig, GoldenFileForEachModel) {
  struct Case {
    const char* skin_model;
    const char* model;
  } cases[] = {{"ALEX", "slim"},    {"Alex", "slim"},     {"alex ", "default"},
               {"slim", "default"}, {"STEVE", "default"}, {"", "default"}};
  // Only alex in any letter case gives slim. A trailing space, slim itself, STEVE or an empty
  // string all give default.
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(write_skin_loader_config(dir.path(), c.skin_model, kSettings).ok());
    EXPECT_EQ(testing::read_file(dir / "CustomSkinLoader/CustomSkinLoader.json"),
              golden_config(c.model))
        << c.skin_model;
  }
}

TEST(SkinLoaderConfig, FolderBlockedByAFile) {
  TempDir dir;
  // A regular file where the folder should go makes folder creation fail, and the error names that
  // step.
  testing::write_file(dir / "CustomSkinLoader", "a file");
  EXPECT_TRUE(write_skin_loader_config(dir.path(), "STEVE", kSettings)
                  .error()
                  .starts_with("Could not create CustomSkinLoader folder: "));
}

TEST(SanitizeNickname, KeepsAsciiLettersDigitsUnderscore) {
  // Only ASCII letters, digits and underscore survive. The two bytes of the accented letter are
  // dropped, and a name made only of dashes becomes empty.
  EXPECT_EQ(sanitize_nickname("Steve-01 X"), "Steve01X");
  EXPECT_EQ(sanitize_nickname("a_b.c\xC3\xA9"), "a_bc");
  EXPECT_EQ(sanitize_nickname("---"), "");
}

TEST(SaveLocalSkin, DownloadsIntoTheLocalSkinFolder) {
  FakeServer server;
  // The binary body has an embedded NUL, so its length of 14 is given explicitly and the saved
  // file must match byte for byte.
  const std::string png("\x89PNG\r\n\x1a\n\0bytes", 14);
  server.on("GET", "/skin.png", Reply::text(200, png));
  TempDir dir;
  ASSERT_TRUE(save_local_skin(dir.path(), "Steve-01 X", server.base() + "/skin.png").ok());
  // The file name is the sanitized nickname plus .png.
  EXPECT_EQ(testing::read_file(dir / "CustomSkinLoader/LocalSkin/skins/Steve01X.png"), png);
  EXPECT_EQ(server.requests("/skin.png")[0].header("user-agent"), "VeskoNetwork-Launcher/0.1.2");
}

TEST(SaveLocalSkin, FailuresAndSkips) {
  FakeServer server;
  server.on("GET", "/skin.png", Reply::text(200, "png"));
  TempDir dir;
  // Absent or blank: no request, nothing written.
  EXPECT_TRUE(save_local_skin(dir.path(), "Steve", std::nullopt).ok());
  EXPECT_TRUE(save_local_skin(dir.path(), "Steve", " \t ").ok());
  EXPECT_TRUE(server.requests().empty());
  // 404: nothing written.
  EXPECT_EQ(save_local_skin(dir.path(), "Steve", server.base() + "/gone.png").error(),
            "Could not download your skin: server returned 404 Not Found");
  EXPECT_FALSE(std::filesystem::exists(dir / "CustomSkinLoader"));
  // The nickname is checked after the download.
  EXPECT_EQ(save_local_skin(dir.path(), "---", server.base() + "/skin.png").error(),
            "Minecraft nickname is invalid.");
  // The download still took place, even though the nickname then proved empty.
  EXPECT_EQ(server.requests("/skin.png").size(), 1u);
  // Nothing listening.
  fakes::RefusedPort refused;
  // A refused connection surfaces as a send error, not as an HTTP status.
  EXPECT_TRUE(save_local_skin(dir.path(), "Steve", refused.base() + "/skin.png")
                  .error()
                  .starts_with("Could not download your skin: error sending request"));
}

// Under a 100-byte file size limit, each write fails with the system's file-too-large error, and
// the file already present must keep its old content.
TEST(SkinFiles, AWriteCutShortLeavesTheEarlierFileWhole) {
  FakeServer server;
  // 64 KiB of body, far above the 100-byte limit set below.
  server.on("GET", "/skin.png", Reply::text(200, std::string(64 * 1024, 's')));
  TempDir dir;
  const std::filesystem::path folder = dir / "CustomSkinLoader";
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::function<Status()> write;
    std::string error;
  } cases[] = {
      {"skin", folder / "LocalSkin/skins/Steve.png",
       [&] { return save_local_skin(dir.path(), "Steve", server.base() + "/skin.png"); },
       "Could not save your skin: File too large (os error 27)"},
      {"skin loader config", folder / "CustomSkinLoader.json",
       [&] { return write_skin_loader_config(dir.path(), "alex", kSettings); },
       "Could not save skin loader config: File too large (os error 27)"},
  };
  for (const auto& c : cases) {
    testing::write_file(c.file, "earlier");
    // Preset to a failure, so a write that never ran cannot pass.
    Status written = fail(std::string("not run"));
    {
      // The limit holds only inside this block, so the reads after it are not affected.
      testing::FileSizeLimit disk_full(100);
      written = c.write();
    }
    ASSERT_FALSE(written.ok()) << c.name;
    EXPECT_EQ(written.error(), c.error) << c.name;
    EXPECT_EQ(testing::read_file(c.file), "earlier") << c.name;
    // Counting the regular files in the folder catches a leftover temporary beside the target.
    std::size_t beside = 0;
    for (const auto& item : std::filesystem::directory_iterator(c.file.parent_path())) {
      beside += item.is_regular_file();
    }
    EXPECT_EQ(beside, 1u) << c.name << ": no temporary is left";
  }
}

}  // namespace
}  // namespace vesko::launcher
