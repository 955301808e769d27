// The install steps between the downloads and the assets: the pack archive,
// the skin loader mod and the natives, against the loopback world.
#include <gtest/gtest.h>

#include <set>

#include "commands/downloader/native_libraries.hpp"
#include "commands/downloader/pack_archive.hpp"
#include "commands/downloader/skin_loader_mod.hpp"
#include "fakes/fake_world.hpp"
#include "support/temp_dir.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using fakes::FakeWorld;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every test starts with an empty instance folder inside a fresh temporary folder, and a FakeWorld
// with its default packs.
class PackSteps : public ::testing::Test {
 protected:
  PackSteps() { fs::create_directories(instance_); }
  TempDir dir_;
  // Declared after dir_, which its initializer reads.
  fs::path instance_ = dir_ / "instance";
  FakeWorld world_;
  NullEventSink events_;
  // value() assumes the client always builds in tests.
  net::HttpClient client_ = net::HttpClient::build(net::install_client).value();
};

// is_instance_archive matches "instance" exactly, ignoring ASCII case and without trimming. A
// missing type counts as a mods archive.
TEST_F(PackSteps, ArchiveTypeChoosesThePath) {
  formats::LauncherPack pack;
  struct Case {
    std::optional<std::string> type;
    bool instance;
  } cases[] = {{"instance", true},
               {"INSTANCE", true},
               {" instance", false},
               {"mods", false},
               {std::nullopt, false}};
  for (const auto& c : cases) {
    pack.archive_type = c.type;
    EXPECT_EQ(is_instance_archive(pack), c.instance) << c.type.value_or("(none)");
  }
  pack.archive_sha1 = "abc";
  pack.archive_type = "Instance";
  // The digest becomes part of the cached file name. Without one the name is fixed.
  EXPECT_EQ(archive_file_name(pack), "downloads/instance-abc.zip");
  pack.archive_sha1.reset();
  EXPECT_EQ(archive_file_name(pack), "downloads/instance.zip");
}

// The mods marker decides whether the mods folder is kept. When the marker matches, jars the
// player added stay; when it is stale, the folder is rebuilt from the archive.
TEST_F(PackSteps, ModsArchiveMarkerDecidesWhetherPlayerJarsStay) {
  auto pack = world_.fabric_pack();
  ASSERT_TRUE(install_pack_archive(events_, client_, pack, instance_).ok());
  write_file(instance_ / "mods/mine.jar", "player");
  write_file(instance_ / "mods" / kModsMarker,
             *pack.archive_sha1 + "\n");  // line end still matches
  ASSERT_TRUE(install_pack_archive(events_, client_, pack, instance_).ok());
  EXPECT_TRUE(fs::exists(instance_ / "mods/mine.jar"));

  write_file(instance_ / "mods" / kModsMarker, "stale");
  ASSERT_TRUE(install_pack_archive(events_, client_, pack, instance_).ok());
  EXPECT_FALSE(fs::exists(instance_ / "mods/mine.jar"));
  EXPECT_EQ(read_file(instance_ / "mods/sodium.jar"), "sodium");

  // A current marker without any jar installs again.
  fs::remove(instance_ / "mods/sodium.jar");
  // Removes both jars of the pack, so the folder holds no jar at all.
  fs::remove(instance_ / "mods/lithium.jar");
  ASSERT_TRUE(install_pack_archive(events_, client_, pack, instance_).ok());
  EXPECT_TRUE(fs::exists(instance_ / "mods/sodium.jar"));
}

TEST_F(PackSteps, InstanceArchiveFailures) {
  auto pack = world_.forge_pack();
  write_file(instance_ / "config", "a plain file where a folder belongs");
  // The system error text is passed through as the step's error.
  EXPECT_EQ(install_pack_archive(events_, client_, pack, instance_).error(),
            "Not a directory (os error 20)");

  fs::remove(instance_ / "config");
  const auto no_jars = world_.publish_zip("/files/packs/nojars.zip", {{"config/a.toml", "x"}});
  pack.archive_url = no_jars.url;
  pack.archive_sha1 = no_jars.sha1;
  write_file(instance_ / "options.txt", "mine");
  // The no-jar check runs after extraction. By then the managed options.txt has been cleared and
  // config/a.toml written, but the instance marker is never written.
  EXPECT_EQ(install_pack_archive(events_, client_, pack, instance_).error(),
            "Pack archive was downloaded, but no .jar files were extracted from it.");
  EXPECT_FALSE(fs::exists(instance_ / "options.txt"));
  EXPECT_TRUE(fs::exists(instance_ / "config/a.toml"));
  EXPECT_FALSE(fs::exists(instance_ / kInstanceMarker));
}

// Entry names are matched to the managed folders and files ignoring case, and are written under
// their lowercase names. Mods/ and mods/ end up in one folder.
TEST_F(PackSteps, InstanceArchiveEntriesLandInTheManagedFoldersOwnNames) {
  auto pack = world_.forge_pack();
  const auto archive = world_.publish_zip(
      "/files/packs/cased.zip",
      {{"Mods/a.jar", "a"}, {"CONFIG/x.toml", "x"}, {"Options.TXT", "o"}, {"mods/b.jar", "b"}});
  pack.archive_url = archive.url;
  pack.archive_sha1 = archive.sha1;
  const Status status = install_pack_archive(events_, client_, pack, instance_);
  ASSERT_TRUE(status.ok()) << status.error();
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(instance_)) names.insert(item.path().filename());
  // Only managed names appear at the top level, beside downloads and the marker.
  EXPECT_EQ(names, (std::set<std::string>{"config", "downloads", "mods", "options.txt",
                                          std::string(kInstanceMarker)}));
  EXPECT_EQ(read_file(instance_ / "mods/a.jar"), "a");
  EXPECT_EQ(read_file(instance_ / "mods/b.jar"), "b");
  EXPECT_EQ(read_file(instance_ / "config/x.toml"), "x");
  EXPECT_EQ(read_file(instance_ / "options.txt"), "o");
}

// A managed folder that is a symlink is removed as a link and replaced by a real folder, and the
// files in the link's target stay untouched. The mods archive does not manage shaderpacks, so that
// link stays.
TEST_F(PackSteps, AManagedFolderThatIsALinkGoesButNotWhatItPointsTo) {
  const struct {
    const char* name;
    formats::LauncherPack pack;
    const char* jar;
    bool manages_shaderpacks;
  } cases[] = {{"whole-instance archive", world_.forge_pack(), "create.jar", true},
               {"mods archive", world_.fabric_pack(), "sodium.jar", false}};
  for (const auto& c : cases) {
    // A player's shader packs and mods kept elsewhere and linked in.
    for (const char* shared : {"shaderpacks", "mods"}) {
      // remove_all on a symlink removes only the link. On the second pass this clears the folder
      // the first install made.
      fs::remove_all(instance_ / shared);
      write_file(dir_ / "shared" / shared / "mine.zip", "player's");
      fs::create_directory_symlink(dir_ / "shared" / shared, instance_ / shared);
    }
    // Removing the marker makes every case install again.
    fs::remove(instance_ / kInstanceMarker);
    const Status status = install_pack_archive(events_, client_, c.pack, instance_);
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.error();
    EXPECT_FALSE(fs::is_symlink(instance_ / "mods")) << c.name;
    EXPECT_TRUE(fs::exists(instance_ / "mods" / c.jar)) << c.name;
    EXPECT_EQ(fs::is_symlink(instance_ / "shaderpacks"), !c.manages_shaderpacks) << c.name;
    for (const char* shared : {"shaderpacks", "mods"}) {
      EXPECT_EQ(read_file(dir_ / "shared" / shared / "mine.zip"), "player's") << shared;
    }
  }
}

// For "forge" the pick is u4. The first version has no ForgeV2 file, u2 ends in ".JAR", and u3 is
// not flagged, so u4 is the first flagged file whose name fits. For "fabric" the first version's
// first file is taken. File names that are not plain, such as ".." or "C:x.jar", give nothing.
TEST_F(PackSteps, PickSkinLoaderFile) {
  using formats::ModrinthFile;
  using formats::ModrinthVersion;
  const std::vector<ModrinthVersion> versions = {
      {{{"u0", "CustomSkinLoader_Forge-1.jar", true}, {"u1", "a/b.jar", true}}},
      {{{"u2", "CustomSkinLoader_ForgeV2-2.JAR", true},
        {"u3", "CustomSkinLoader_ForgeV2-2.jar", false},
        {"u4", "CustomSkinLoader_ForgeV2-2-primary.jar", true},
        {"u5", "CustomSkinLoader_ForgeV2-2-other.jar", true}}},
      {{{"u6", "CustomSkinLoader_ForgeV2-3.jar", true}}},
  };
  EXPECT_EQ(pick_skin_loader_file(versions, "forge"),
            (SkinLoaderFile{"u4", "CustomSkinLoader_ForgeV2-2-primary.jar"}));
  EXPECT_EQ(pick_skin_loader_file(versions, "fabric"),
            (SkinLoaderFile{"u0", "CustomSkinLoader_Forge-1.jar"}));
  EXPECT_EQ(pick_skin_loader_file({}, "fabric"), std::nullopt);
  EXPECT_EQ(pick_skin_loader_file({{{{"u", "..", true}, {"u", "C:x.jar", true}}}}, "fabric"),
            std::nullopt);
}

TEST_F(PackSteps, SkinLoaderFolderTestsAndTexts) {
  auto pack = world_.forge_pack();
  const auto install = [&] {
    return install_custom_skin_loader(events_, client_, world_.endpoints(), pack, instance_);
  };
  write_file(instance_ / "mods/customskinloader-old.jar", "old");
  // A jar already matching the forge build name, in any letter case, counts as installed: nothing
  // is fetched, and the other skin loader jar is removed.
  write_file(instance_ / "mods/CustomSkinLoader_FORGEV2-9.JAR", "fits");
  ASSERT_TRUE(install().ok());
  EXPECT_FALSE(fs::exists(instance_ / "mods/customskinloader-old.jar"));
  EXPECT_EQ(world_.files().requests().size(), 0u);

  pack.loader = "Fabric";
  pack.minecraft_version = "1.7.10";
  world_.files().on("GET", "/modrinth/v2/project/idMHQ4n2/version", fakes::Reply::json(200, "[]"));
  fs::remove_all(instance_ / "mods");
  // An empty version list means no build was found.
  EXPECT_EQ(install().error(), "CustomSkinLoader Fabric build was not found.");
  world_.files().on("GET", "/modrinth/v2/project/idMHQ4n2/version",
                    fakes::Reply::json(404, R"({"error":"x"})"));
  // A 404 with an object body fails as a body decode error, not as an HTTP error.
  EXPECT_EQ(install().error(),
            "Could not parse CustomSkinLoader metadata: error decoding response body");

  pack.loader = "quilt";
  fs::remove_all(instance_ / "mods");
  // For an unhandled loader the step succeeds without creating the mods folder.
  EXPECT_TRUE(install().ok());
  EXPECT_FALSE(fs::exists(instance_ / "mods"));
}

TEST_F(PackSteps, TheSkinLoaderQueryKeepsTheGameVersionOneValue) {
  auto pack = world_.fabric_pack();
  // The characters in the version would break the query if sent raw.
  pack.minecraft_version = "1.20 pre#1\"]&loaders=[\"forge";
  world_.files().on("GET", "/modrinth/v2/project/idMHQ4n2/version", fakes::Reply::json(200, "[]"));
  (void)install_custom_skin_loader(events_, client_, world_.endpoints(), pack, instance_);
  ASSERT_EQ(world_.files().requests().size(), 1u);
  // Inside the game_versions value, space, #, quote, ], & , = and [ are percent-encoded, so the
  // forged loaders part stays text. The real loaders parameter follows unchanged.
  EXPECT_EQ(world_.files().requests()[0].target,
            "/modrinth/v2/project/idMHQ4n2/version?game_versions=[%221.20%20pre%231%22%5D%26"
            "loaders%3D%5B%22forge%22]&loaders=[%22fabric%22]");
}

class Natives : public PackSteps {
 protected:
  // The marker records these two versions.
  Natives() {
    pack_.minecraft_version = "1.20.1";
    pack_.loader_version = "0.15.11";
  }
  Status install(const std::vector<DownloadTarget>& targets) {
    return install_native_libraries(events_, client_, instance_, pack_, targets,
                                    platform::linux_natives_profile());
  }
  formats::LauncherPack pack_;
};

TEST_F(Natives, RecordedFolderStaysAndStaleFolderIsRebuilt) {
  // A natives jar holding one Linux library in a subfolder and one DLL.
  const auto jar = world_.publish_zip("/n/natives-linux.jar",
                                      {{"linux/x64/liblwjgl.so", "so"}, {"lwjgl.dll", "dll"}});
  const std::vector<DownloadTarget> targets = {{jar.url, "natives-cache/n.jar", jar.sha1}};
  ASSERT_TRUE(install(targets).ok());
  // Entries are unpacked flat into natives/, the DLL is skipped under the Linux profile, and the
  // cached jar is deleted.
  EXPECT_EQ(read_file(instance_ / "natives/liblwjgl.so"), "so");
  EXPECT_EQ(read_file(instance_ / "natives" / kNativesMarker), "1.20.1:0.15.11");
  EXPECT_FALSE(fs::exists(instance_ / "natives-cache/n.jar"));

  // Whitespace around the marker is ignored. A matching marker skips the step, so even an empty
  // target list succeeds.
  write_file(instance_ / "natives" / kNativesMarker, " 1.20.1:0.15.11 \n");
  EXPECT_TRUE(install({}).ok());  // recorded: even an empty list is fine

  // A changed loader version makes the marker stale. With no targets to download, the step fails,
  // and the old natives stay.
  pack_.loader_version = "0.15.12";
  EXPECT_EQ(install({}).error(), "Minecraft native libraries were not found in Mojang metadata.");
  EXPECT_TRUE(fs::exists(instance_ / "natives/liblwjgl.so"));
}

// A natives download that fails to unpack is deleted, and no marker is written.
TEST_F(Natives, AJarThatFailsToUnpackIsDeleted) {
  const auto broken = world_.publish("/n/broken.jar", "not a zip");
  const std::vector<DownloadTarget> targets = {{broken.url, "natives-cache/b.jar", broken.sha1}};
  EXPECT_FALSE(install(targets).ok());
  EXPECT_FALSE(fs::exists(instance_ / "natives-cache/b.jar"));
  EXPECT_FALSE(fs::exists(instance_ / "natives" / kNativesMarker));
  world_.files().clear_requests();
  EXPECT_FALSE(install(targets).ok());
  // Because the bad jar is gone, the next run downloads it again instead of reusing it.
  EXPECT_EQ(world_.files().requests().size(), 1u);  // fetched again
}

}  // namespace
}  // namespace vesko::downloader
