/*
 * Checks the frontend files embedded in the shell against the build output folder on disk. Each
 * file there must be found under a key that begins with "/", must unpack to exactly its bytes on
 * disk, and the two file counts must match. The tests also recompute the CSP hash source of the
 * single script under /assets/, check that damaged packed data unpacks to an error, and check how
 * file extensions map to content types.
 */
#include "shell/frontend_assets.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

namespace fs = std::filesystem;

TEST(FrontendAssets, EveryFileOfTheBuildOutputIsEmbeddedAndUnpacksToItsBytes) {
  const fs::path dist = VESKO_EMBEDDED_DIST;
  const FrontendAssets assets = embedded_frontend_assets();
  size_t files_on_disk = 0;
  // Only regular files are counted, so the total compared after the loop is a count of files, not
  // folders.
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files_on_disk;
    // The key is the path relative to the output folder, with forward slashes and a leading "/":
    // for example dist/assets/a.js becomes "/assets/a.js".
    const std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
    const AssetFile* file = assets.find(key);
    ASSERT_NE(file, nullptr) << key;
    auto bytes = unpack(*file);
    ASSERT_TRUE(bytes.ok()) << key;
    EXPECT_EQ(*bytes, vesko::testing::read_file(entry.path())) << key;
  }
  EXPECT_EQ(assets.files.size(), files_on_disk);
  ASSERT_NE(assets.find("/index.html"), nullptr);
  EXPECT_EQ(assets.find("/missing.html"), nullptr);
  EXPECT_EQ(assets.find("index.html"), nullptr);  // keys start with "/"
  // The embedded output is expected to carry no page script hashes; only the global list is
  // checked below.
  EXPECT_TRUE(assets.page_script_hashes.empty());
}

TEST(FrontendAssets, ScriptHashIsTheCspHashSourceOfThePageScript) {
  const FrontendAssets assets = embedded_frontend_assets();
  std::vector<std::string> expected;
  for (const auto& file : assets.files) {
    // rfind with position 0 tests whether the key starts with "/assets/".
    if (file.key.rfind("/assets/", 0) != 0 || !file.key.ends_with(".js")) continue;
    const std::string bytes = *unpack(file);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char b64[64];
    // The base64 of the 32-byte digest is 44 characters ending in one '=' pad; n leaves out the
    // terminating NUL.
    const int n = EVP_EncodeBlock(b64, digest, sizeof digest);
    expected.push_back("'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'");
  }
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(assets.global_script_hashes, expected);
  // 53 is the 8 characters of "'sha256-", plus 44 characters of base64, plus the closing quote;
  // characters 51 and 52 are the pad '=' and that quote.
  EXPECT_EQ(assets.global_script_hashes[0].size(), 53u);
  EXPECT_EQ(assets.global_script_hashes[0].substr(51), "='");
}

TEST(FrontendAssets, DamagedDataIsAnErrorNotGarbage) {
  static const unsigned char junk[] = {1, 2, 3, 4};
  // Four arbitrary bytes are not valid packed data, so unpack must report an error rather than
  // return bytes.
  const AssetFile file{"/x.js", junk, 10};
  EXPECT_FALSE(unpack(file).ok());
}

TEST(FrontendAssets, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-Dcrrmeur.js", "text/javascript; charset=utf-8"},
      {"/assets/index-BmjgSG0h.css", "text/css; charset=utf-8"},
      {"/icon.png", "image/png"},
      {"/minecraft.wallpaper.jpg", "image/jpeg"},
      {"/vite.svg", "image/svg+xml"},
      {"/data.bin", "application/octet-stream"},
  };
  // An extension not in the table, such as .bin, falls back to application/octet-stream.
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

}  // namespace
}  // namespace vesko::shell
