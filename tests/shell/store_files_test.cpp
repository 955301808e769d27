/*
 * Tests StoreFiles, which keeps named key/value stores of one folder in memory and writes them to
 * files on save. The tests cover a round trip through disk with owner-only permissions, and the
 * difference between load, which keeps unsaved changes, and reload, which drops them. They also
 * cover clear, the refusal of damaged or non-object files and of names that are not one plain file
 * name, and the fourteen store plugin commands reached by key.
 */
#include "shell/store_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "shell/file_mode.hpp"
#include "shell/plugin_table.hpp"
#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

namespace fs = std::filesystem;
using formats::Value;

class StoreFilesTest : public ::testing::Test {
 protected:
  std::string file_text(const std::string& name) {
    return vesko::testing::read_file(folder_ / name);
  }
  vesko::testing::TempDir root_;
  // The folder is not created beforehand, so saving must create it.
  fs::path folder_ = root_ / "com.quorrel.vesko-launcher";
};

TEST_F(StoreFilesTest, RoundTripThroughTheFile) {
  StoreFiles stores(folder_);
  // Loading a missing file gives an empty store and writes nothing.
  ASSERT_TRUE(stores.load(".playtime.dat").ok());  // absent: empty, nothing written
  EXPECT_FALSE(fs::exists(folder_ / ".playtime.dat"));
  // A missing key gives an ok result holding an empty optional.
  EXPECT_FALSE(stores.get(".playtime.dat", "playtime.1")->has_value());
  Value session = Value::object();
  session.set("token", "vesko-protected:v1:abc");
  session.set("user", Value::object());
  ASSERT_TRUE(stores.set(".auth.dat", "session", session).ok());
  ASSERT_TRUE(stores.set(".playtime.dat", "playtime.1", 5000).ok());
  ASSERT_TRUE(stores.save(".auth.dat").ok());
  ASSERT_TRUE(stores.save(".playtime.dat").ok());
  // The folder is 0700 and each file 0600, so only the owner can read them.
  EXPECT_EQ(file_mode(folder_), 0700u);
  EXPECT_EQ(file_mode(folder_ / ".auth.dat"), 0600u);
  EXPECT_EQ(file_mode(folder_ / ".playtime.dat"), 0600u);

  // A fresh StoreFiles reads the file from disk on its first get, without an explicit load.
  StoreFiles again(folder_);
  auto read = again.get(".auth.dat", "session");
  ASSERT_TRUE(read.ok() && read->has_value());
  EXPECT_EQ(**read, session);
  EXPECT_EQ(**again.get(".playtime.dat", "playtime.1"), Value(5000));
  // Only the folder's store files and nothing left over from the writes.
  size_t files = 0;
  for (auto& e : fs::directory_iterator(folder_)) files += e.is_regular_file() ? 1 : 0;
  // Exactly two regular files remain, so no temporary file from the writes was left behind.
  EXPECT_EQ(files, 2u);
}

TEST_F(StoreFilesTest, LoadKeepsUnsavedChangesAndReloadDropsThem) {
  StoreFiles stores(folder_);
  ASSERT_TRUE(stores.load(".auth.dat").ok());
  ASSERT_TRUE(stores.set(".auth.dat", "session", 1).ok());
  // A second load keeps the unsaved value 1 in memory, and the save then writes it.
  ASSERT_TRUE(stores.load(".auth.dat").ok());  // another flow opens the same store
  ASSERT_TRUE(stores.save(".auth.dat").ok());
  EXPECT_EQ(**StoreFiles(folder_).get(".auth.dat", "session"), Value(1));
  ASSERT_TRUE(stores.set(".auth.dat", "session", 2).ok());
  // reload reads the file again, dropping the unsaved 2 and going back to the saved 1.
  ASSERT_TRUE(stores.reload(".auth.dat").ok());
  EXPECT_EQ(**stores.get(".auth.dat", "session"), Value(1));
}

TEST_F(StoreFilesTest, ClearRemovesEveryKeyAndSaveReplacesTheFile) {
  StoreFiles stores(folder_);
  ASSERT_TRUE(stores.set(".auth.dat", "session", 1).ok());
  ASSERT_TRUE(stores.set(".auth.dat", "other", 2).ok());
  ASSERT_TRUE(stores.save(".auth.dat").ok());
  ASSERT_TRUE(stores.clear(".auth.dat").ok());
  ASSERT_TRUE(stores.save(".auth.dat").ok());
  // The cleared store is saved as "{}", replacing the earlier file.
  EXPECT_EQ(file_text(".auth.dat"), "{}");
  EXPECT_TRUE(StoreFiles(folder_).entries(".auth.dat")->empty());
}

TEST_F(StoreFilesTest, ADamagedFileIsAnErrorAndStaysAsItWas) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / ".launcher-settings.dat") << "{\"settings\": ";
  StoreFiles stores(folder_);
  // The JSON is cut short, so load, reload and set all fail; the file stays unchanged byte for
  // byte.
  EXPECT_FALSE(stores.load(".launcher-settings.dat").ok());
  EXPECT_FALSE(stores.reload(".launcher-settings.dat").ok());
  EXPECT_FALSE(stores.set(".launcher-settings.dat", "settings", 1).ok());
  EXPECT_EQ(file_text(".launcher-settings.dat"), "{\"settings\": ");
  std::ofstream(folder_ / "array.dat") << "[1]";
  // Valid JSON whose top level is not an object is refused as well.
  EXPECT_FALSE(stores.load("array.dat").ok());
}

TEST_F(StoreFilesTest, StoreNamesAreOnePlainFileName) {
  // Refused names: empty, "." and "..", anything with either kind of separator, and an absolute
  // path.
  const char* refused[] = {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b"};
  StoreFiles stores(folder_);
  for (const char* name : refused) {
    EXPECT_FALSE(check_store_name(name).ok()) << name;
    EXPECT_FALSE(stores.load(name).ok()) << name;
    EXPECT_FALSE(stores.set(name, "k", 1).ok()) << name;
    EXPECT_FALSE(stores.save(name).ok()) << name;
  }
  EXPECT_FALSE(check_store_name(std::string("a\0b", 3)).ok());
  // Dots inside a name are allowed; only a whole "." or ".." is refused.
  for (const char* name : {".auth.dat", "settings.json", "a..b"})
    EXPECT_TRUE(check_store_name(name).ok());
  // "../x" never created a file next to the store folder.
  EXPECT_FALSE(fs::exists(root_ / "x"));
}

TEST_F(StoreFilesTest, PluginCommandsByKey) {
  StoreFiles stores(folder_);
  PluginTable table;
  add_store_plugin(table, stores);
  EXPECT_EQ(table.size(), 14u);
  auto call = [&](const char* key, Value args) { return table.at(key)(args); };
  Value path = Value::object();
  path.set("path", ".auth.dat");
  Value entry = path;
  entry.set("key", "session");
  Value set_args = entry;
  set_args.set("value", "x");
  ASSERT_TRUE(call("plugin:store|load", path).ok());
  auto missing = call("plugin:store|get", entry);
  ASSERT_TRUE(missing.ok());
  // get replies with an exists flag and the value, with null when the key is absent.
  EXPECT_EQ(formats::write_compact(*missing), R"({"exists":false,"value":null})");
  ASSERT_TRUE(call("plugin:store|set", set_args).ok());
  EXPECT_EQ(formats::write_compact(*call("plugin:store|get", entry)),
            R"({"exists":true,"value":"x"})");
  EXPECT_EQ(*call("plugin:store|length", path), Value(1));
  EXPECT_EQ(formats::write_compact(*call("plugin:store|entries", path)), R"([["session","x"]])");
  ASSERT_TRUE(call("plugin:store|save", path).ok());
  EXPECT_TRUE(fs::exists(folder_ / ".auth.dat"));
  EXPECT_EQ(*call("plugin:store|delete", entry), Value(true));
  EXPECT_EQ(*call("plugin:store|has", entry), Value(false));
  // get without a key argument fails with a text that names `key`.
  auto no_key = call("plugin:store|get", path);
  ASSERT_FALSE(no_key.ok());
  EXPECT_NE(no_key.error().find("`key`"), std::string::npos);
}

}  // namespace
}  // namespace vesko::shell
