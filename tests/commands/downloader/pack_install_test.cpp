/*
 * Runs download_modpack end to end against a FakeWorld that serves packs and records every
 * request. The fixture points HOME at a temporary folder, gives the install services the fake
 * world's endpoints, and installs each pack into dir_/root/<id>. Tests then check three things:
 * the order of recorded request paths, the files left on disk, and the progress events. tree and
 * paths_of take snapshots of disk and of requests, so a second run or a failed one can be compared
 * with the first. A separate test covers how DownloadQueue drops duplicate targets.
 */
#include "commands/downloader/pack_install.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "commands/downloader/loader_install.hpp"
#include "fakes/fake_world.hpp"
#include "formats/json_value.hpp"
#include "net/http_client.hpp"
#include "platform/environment.hpp"
#include "support/temp_dir.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using fakes::FakeWorld;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every file under `root` with its content, links and folders included.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // The error_code overloads make a missing root or an unreadable entry end the walk quietly,
  // leaving a partial map instead of throwing. Keys are relative to root, so two snapshots of the
  // same instance compare equal.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), root).string();
    // Folders, and any entry that is not a regular file after following links, store the "<dir>"
    // placeholder, so only their presence is compared.
    out[rel] = it->is_regular_file() ? read_file(it->path()) : std::string("<dir>");
  }
  return out;
}

// Keeps only each request's path, in the order received. The query string lives in the separate
// target field.
std::vector<std::string> paths_of(const std::vector<fakes::RecordedRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.path);
  return out;
}

// Each test gets a fresh temporary folder and a world that already holds the fabric and forge
// packs.
class PackInstall : public ::testing::Test {
 protected:
  PackInstall() : world_(FakeWorld::with_packs()) {
    // HOME is set only in the map environment handed to download_modpack, not in the process.
    // PipelineTexts shows that without it the install fails with "Could not find system data
    // directory".
    env_.set("HOME", (dir_ / "home").string());
    services_.endpoints = world_->endpoints();
  }

  // An empty java falls back to the VESKO_JAVA_EXECUTABLE macro. Passing a string, even "  ",
  // overrides it.
  Result<std::string> install(std::string_view id, std::optional<std::string> java = {}) {
    return download_modpack(events_, services_, env_, id, (dir_ / "root").string(),
                            java ? java : std::optional<std::string>(VESKO_JAVA_EXECUTABLE));
  }

  // Matches the reply of a successful install, which is the instance path as a string.
  fs::path instance(std::string_view id) const { return dir_ / "root" / std::string(id); }

  // Declared first, so the temporary folder exists before the constructor body uses it and
  // outlives the members after it.
  TempDir dir_;
  std::unique_ptr<FakeWorld> world_;
  platform::MapEnvironment env_;
  InstallServices services_;
  RecordingEventSink events_;
};

TEST_F(PackInstall, FabricPackEndToEndInStepOrder) {
  auto reply = install("fabric-pack");
  ASSERT_TRUE(reply.ok()) << reply.error();
  const fs::path dir = instance("fabric-pack");
  EXPECT_EQ(*reply, dir.string());

  // The step order, as the outside services saw it.
  const auto requests = paths_of(world_->files().requests());
  // Collapses consecutive equal entries and folds every "/objects/..." path into one "/objects/"
  // kind. For example, [/indexes/5.json, /objects/ab/x, /objects/cd/y] becomes [/indexes/5.json,
  // /objects/], so the number of asset objects does not matter.
  std::vector<std::string> firsts;
  for (const auto& p : requests) {
    // rfind with position 0 can only match at the start, so this is a prefix test.
    const std::string kind = p.rfind("/objects/", 0) == 0 ? "/objects/" : p;
    if (firsts.empty() || firsts.back() != kind) firsts.push_back(kind);
  }
  // The steps in order: version manifest, game version file, loader profile, client jar,
  // libraries, loader jars, pack archive, skin loader query and jar, natives jar, asset index,
  // then asset objects.
  const std::vector<std::string> expected = {
      "/mc/game/version_manifest_v2.json",
      "/v1/1.20.1.json",
      "/fabric-meta/v2/versions/loader/1.20.1/0.15.11/profile/json",
      "/v1/1.20.1/client.jar",
      "/libraries/com/example/lib0/1.0/lib0-1.0.jar",
      "/libraries/com/example/lib1/1.0/lib1-1.0.jar",
      "/fabric-maven/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar",
      "/fabric-maven/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar",
      "/files/packs/fabric-pack-mods.zip",
      "/modrinth/v2/project/idMHQ4n2/version",
      "/files/skin/CustomSkinLoader_Fabric-14.20.jar",
      "/libraries/org/lwjgl/lwjgl-natives-linux.jar",
      "/indexes/5.json",
      "/objects/",
  };
  EXPECT_EQ(firsts, expected);
  // The query keeps its brackets raw while the quotes around each value are sent as %22.
  EXPECT_EQ(world_->files().requests("/modrinth/v2/project/idMHQ4n2/version")[0].target,
            "/modrinth/v2/project/idMHQ4n2/version?game_versions=[%221.20.1%22]&loaders=[%22"
            "fabric%22]");

  // What is on disk.
  const auto pack = world_->fabric_pack();
  // pack.json is rewritten with a two-space indent, and absent optional fields appear as null. The
  // archive URL and digest are taken from the fake pack, since they depend on the served zip.
  const std::string expected_pack_json = std::string("{\n") +
                                         "  \"id\": \"fabric-pack\",\n"
                                         "  \"name\": \"fabric-pack (test)\",\n"
                                         "  \"version\": \"1.0.0\",\n"
                                         "  \"minecraftVersion\": \"1.20.1\",\n"
                                         "  \"loader\": \"Fabric\",\n"
                                         "  \"loaderVersion\": \"0.15.11\",\n"
                                         "  \"modCount\": 2,\n"
                                         "  \"totalSizeBytes\": 1234,\n"
                                         "  \"description\": \"A pack served by the fake world\",\n"
                                         "  \"iconUrl\": null,\n"
                                         "  \"archiveUrl\": \"" +
                                         pack.archive_url +
                                         "\",\n"
                                         "  \"archiveSha1\": \"" +
                                         *pack.archive_sha1 +
                                         "\",\n"
                                         "  \"archiveType\": null,\n"
                                         "  \"forgeInstallerUrl\": null,\n"
                                         "  \"forgeInstallerSha1\": null,\n"
                                         "  \"forgeVersionId\": null,\n"
                                         "  \"assetIndexId\": \"5\"\n"
                                         "}";
  EXPECT_EQ(read_file(dir / "pack.json"), expected_pack_json);
  // Only the first 24 characters are compared. They show that the saved version file is indented
  // and starts with its assetIndex key.
  EXPECT_EQ(read_file(dir / "versions/1.20.1/1.20.1.json").substr(0, 24),
            "{\n  \"assetIndex\": {\n    ");
  EXPECT_TRUE(fs::exists(dir / "client.jar"));
  EXPECT_TRUE(fs::exists(dir / "libraries/net/fabricmc/fabric-loader/0.15.11/"
                               "fabric-loader-0.15.11.jar"));
  EXPECT_EQ(read_file(dir / "mods/sodium.jar"), "sodium");
  EXPECT_TRUE(fs::exists(dir / "mods/CustomSkinLoader_Fabric-14.20.jar"));
  // For a mods-only archive, the marker holds the archive's SHA-1.
  EXPECT_EQ(read_file(dir / "mods/.vesko-mods-ready"), *world_->fabric_pack().archive_sha1);
  // The natives marker is "<game version>:<loader version>".
  EXPECT_EQ(read_file(dir / "natives/.vesko-natives-ready"), "1.20.1:0.15.11");
  EXPECT_EQ(read_file(dir / "natives/liblwjgl.so"), "so");
  // The natives jar is downloaded into natives-cache and removed once it is unpacked. On this
  // Linux profile its .dll entry is not extracted.
  EXPECT_FALSE(fs::exists(dir / "natives-cache/lwjgl-natives-linux.jar"));
  EXPECT_FALSE(fs::exists(dir / "natives/lwjgl.dll"));
  EXPECT_TRUE(fs::is_directory(dir / "assets/minecraft"));
  EXPECT_TRUE(fs::is_directory(dir / "assets/realms"));
  EXPECT_TRUE(fs::exists(dir / "assets/indexes/5.json"));
  // The forge marker and the profiles file are written only for forge packs.
  EXPECT_FALSE(fs::exists(dir / ".vesko-forge-ready"));
  EXPECT_FALSE(fs::exists(dir / "launcher_profiles.json"));

  // Events: 0 of 1 first, 0 of 1 again when the assets begin, the total twice last.
  const auto events = events_.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().name, "download-progress");
  EXPECT_EQ(events.front().payload_json, R"({"downloaded_bytes":0,"total_bytes":1})");
  // Only both ends are pinned. The total of 300 comes from what the fake world serves, and the
  // events in between are not checked.
  EXPECT_EQ(events.back().payload_json, R"({"downloaded_bytes":300,"total_bytes":300})");
}

// DownloadQueue keys targets by their relative path and keeps the first one queued for each path.
TEST(DownloadQueue, TheFirstTargetOfAPathWins) {
  DownloadQueue queue;
  queue.queue_download({"http://a/x.jar", "libraries/x.jar", "11"});
  queue.queue_download({"http://b/y.jar", "libraries/y.jar", std::nullopt});
  queue.queue_download({"http://fabric/x.jar", "libraries/x.jar", std::nullopt});
  // Other spellings of one file on Windows: letter case, "\\" for "/".
  queue.queue_download({"http://c/X.jar", "libraries/X.jar", std::nullopt});
  queue.queue_download({"http://d/x.jar", "Libraries\\x.jar", std::nullopt});
  // Five queued, two kept: all four spellings of x.jar count as one path.
  ASSERT_EQ(queue.targets().size(), 2u);
  EXPECT_EQ(queue.targets()[0].url, "http://a/x.jar");
  EXPECT_EQ(queue.targets()[0].path, "libraries/x.jar");
  // The kept entry keeps its own digest. A later duplicate with no digest neither replaces nor
  // clears it.
  EXPECT_EQ(queue.targets()[0].sha1, "11");
  EXPECT_EQ(queue.targets()[1].path, "libraries/y.jar");
}

// A whole-instance forge pack: the installer runs with the Java from VESKO_JAVA_EXECUTABLE.
TEST_F(PackInstall, ForgePackRunsTheInstallerWithTheRealJava) {
  auto reply = install("forge-pack");
  ASSERT_TRUE(reply.ok()) << reply.error();
  const fs::path dir = instance("forge-pack");
  EXPECT_EQ(read_file(dir / "launcher_profiles.json"),
            "{\n  \"clientToken\": \"00000000-0000-0000-0000-000000000000\",\n"
            "  \"profiles\": {},\n  \"selectedProfile\": \"\"\n}");
  // The forge marker is "<game version>:<forge version>".
  EXPECT_EQ(read_file(dir / ".vesko-forge-ready"), "1.20.1:47.2.0");
  EXPECT_TRUE(fs::exists(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json"));
  EXPECT_TRUE(fs::exists(dir / "libraries/fake/forge/1.0/forge-1.0.jar"));
  EXPECT_TRUE(fs::exists(dir / "downloads/forge-47.2.0-installer.jar"));
  // The instance marker holds the archive SHA-1, as the mods marker does for mods-only packs.
  EXPECT_EQ(read_file(dir / ".vesko-instance-ready"), *world_->forge_pack().archive_sha1);
  EXPECT_EQ(read_file(dir / "config/create.toml"), "a=1");
  EXPECT_TRUE(fs::exists(dir / "mods/CustomSkinLoader_ForgeV2-14.20.jar"));
  // The loader profile endpoint is asked for forge packs zero times.
  EXPECT_EQ(
      world_->files().requests("/fabric-meta/v2/versions/loader/1.20.1/47.2.0/profile/json").size(),
      0u);
}

// With every marker current, a second run fetches only metadata, changes no file and returns the
// same instance path.
TEST_F(PackInstall, ASecondRunDownloadsNothingAndGivesTheSameReply) {
  for (const char* id : {"fabric-pack", "forge-pack"}) {
    auto first = install(id);
    ASSERT_TRUE(first.ok()) << first.error();
    const auto before = tree(instance(id));
    // Only forge-pack has this file. For fabric-pack both reads fail the same way through ec and
    // give the same sentinel time, so the later comparison still holds.
    const fs::path profile = instance(id) / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json";
    std::error_code ec;
    const auto profile_time = fs::last_write_time(profile, ec);
    // Cleared so the expected list below covers only the second run.
    world_->files().clear_requests();
    auto second = install(id);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(*second, *first);
    // Order of a re-run: manifest, version file, the loader profile (fabric only), then the asset
    // index, and no downloads.
    std::vector<std::string> expected = {"/mc/game/version_manifest_v2.json", "/v1/1.20.1.json"};
    if (std::string_view(id) == "fabric-pack") {
      expected.push_back("/fabric-meta/v2/versions/loader/1.20.1/0.15.11/profile/json");
    }
    expected.push_back("/indexes/5.json");
    EXPECT_EQ(paths_of(world_->files().requests()), expected) << id;
    // The whole tree, contents included, must be unchanged.
    EXPECT_EQ(tree(instance(id)), before) << id;
    EXPECT_EQ(fs::last_write_time(profile, ec), profile_time) << id;  // the installer did not run
  }
}

// Each rewritten file must be replaced as a new file, not written over in place. A hard link made
// beforehand still sees the stale text only if the old file was swapped out rather than
// overwritten.
TEST_F(PackInstall, RewrittenFilesReplaceTheOldOnesWholeInsteadOfWritingIntoThem) {
  struct Case {
    const char* pack;
    std::vector<std::string> files;
  } cases[] = {
      {"forge-pack",
       {"pack.json", "versions/1.20.1/1.20.1.json", ".vesko-forge-ready",
        "natives/.vesko-natives-ready", ".vesko-instance-ready"}},
      {"fabric-pack", {"mods/.vesko-mods-ready"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(install(c.pack).ok()) << c.pack;
    const fs::path dir = instance(c.pack);
    // A stale copy of each file, also seen under a second name outside the
    // instance (as a reader that opened the old file sees it).
    std::vector<fs::path> readers;
    for (const auto& file : c.files) {
      // Stale content changes the markers, so the second install treats those steps as out of date
      // and rewrites the files.
      write_file(dir / file, "stale " + file);
      // Indexes the reader names 0, 1, 2… by taking the count before the push.
      readers.push_back(dir_ / (std::string(c.pack) + "-reader-" + std::to_string(readers.size())));
      fs::create_hard_link(dir / file, readers.back());
    }
    // The profiles file, missing, stands as a link to a file outside.
    fs::remove(dir / "launcher_profiles.json");
    // The link points at a file that does not exist. An install that wrote through the link would
    // create outside.json, and the check below forbids that.
    fs::create_symlink(dir_ / "outside.json", dir / "launcher_profiles.json");

    auto reply = install(c.pack);
    ASSERT_TRUE(reply.ok()) << c.pack << ": " << reply.error();
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(read_file(readers[i]), "stale " + c.files[i]) << c.files[i];
      EXPECT_NE(read_file(dir / c.files[i]), "stale " + c.files[i]) << c.files[i];
    }
    // Only forge packs write the profiles file, so only there must the link itself have been
    // replaced by a regular file.
    if (std::string_view(c.pack) == "forge-pack") {
      EXPECT_FALSE(fs::is_symlink(dir / "launcher_profiles.json"));
      EXPECT_EQ(read_file(dir / "launcher_profiles.json").substr(0, 17), "{\n  \"clientToken\"");
    }
    EXPECT_FALSE(fs::exists(dir_ / "outside.json")) << c.pack;
    for (const auto& [name, content] : tree(dir)) {
      // No temporary file with ".tmp-" in its name may be left anywhere in the instance.
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
  }
}

TEST_F(PackInstall, PipelineTexts) {
  auto pack = world_->fabric_pack();
  // A copy of the fabric pack under a new id, with a loader the installer does not handle.
  auto quilt = pack;
  quilt.id = "quilt-pack";
  quilt.loader = "quilt";
  auto forge = world_->forge_pack();
  world_->set_packs({pack, quilt, forge});

  // The id lookup is exact and case sensitive. A miss writes nothing, not even the instance
  // folder.
  EXPECT_EQ(install("FABRIC-PACK").error(), "Сборка не найдена в manifest.");
  EXPECT_FALSE(fs::exists(instance("FABRIC-PACK")));

  EXPECT_EQ(install("quilt-pack").error(), "Loader quilt, пока не поддерживается.");
  // The loader check comes after pack.json and the version file are written, so both stay behind.
  EXPECT_TRUE(fs::exists(instance("quilt-pack") / "pack.json"));
  EXPECT_TRUE(fs::exists(instance("quilt-pack") / "versions/1.20.1/1.20.1.json"));

  // A Java path of only whitespace counts as none for a forge pack.
  EXPECT_EQ(install("forge-pack", std::string("  ")).error(), "Java is required to install Forge.");

  platform::MapEnvironment no_home;
  EXPECT_EQ(
      download_modpack(events_, services_, no_home, "fabric-pack", std::string("/x"), {}).error(),
      "Could not find system data directory");
}

TEST_F(PackInstall, AFailedStepKeepsWhatWasWritten) {
  // Makes the second library fail while the first one is served normally.
  world_->files().on("GET", "/libraries/com/example/lib1/1.0/lib1-1.0.jar",
                     fakes::Reply::text(404, "gone"));
  auto reply = install("fabric-pack");
  ASSERT_FALSE(reply.ok());
  // The error names the relative target path and the HTTP status with its reason text.
  EXPECT_EQ(reply.error(),
            "Failed to download libraries/com/example/lib1/1.0/lib1-1.0.jar "
            "(HTTP 404 Not Found)");
  const fs::path dir = instance("fabric-pack");
  EXPECT_TRUE(fs::exists(dir / "pack.json"));
  EXPECT_TRUE(fs::exists(dir / "client.jar"));
  EXPECT_TRUE(fs::exists(dir / "libraries/com/example/lib0/1.0/lib0-1.0.jar"));
  // Earlier downloads stay on disk, and the install stops before the mods step.
  EXPECT_FALSE(fs::exists(dir / "mods"));
}

// Each case spoils one pack field. The install must fail with an exact message that quotes the
// field, and the whole temporary tree must match its earlier snapshot.
TEST_F(PackInstall, HostileNamesAreRefusedWithNothingWrittenOutside) {
  struct Case {
    const char* name;
    std::function<void(formats::LauncherPack&)> spoil;
    std::string id;
    std::string error;
  } cases[] = {
      {"pack id", [](auto& p) { p.id = ".."; }, "..", "Pack id \"..\" is not a plain file name."},
      {"pack id with a folder", [](auto& p) { p.id = "../escape"; }, "../escape",
       "Pack id \"../escape\" is not a plain file name."},
      {"version id", [](auto& p) { p.minecraft_version = "../../v"; }, "fabric-pack",
       "Minecraft version \"../../v\" is not a plain file name."},
      {"loader version", [](auto& p) { p.loader_version = "/abs"; }, "fabric-pack",
       "Loader version \"/abs\" is not a plain file name."},
      {"archive sha1", [](auto& p) { p.archive_sha1 = "../../x"; }, "fabric-pack",
       "Archive SHA-1 \"../../x\" is not a plain file name."},
      {"forge version id", [](auto& p) { p.forge_version_id = "..\\..\\f"; }, "fabric-pack",
       "Forge version id \"..\\..\\f\" is not a plain file name."},
  };
  for (const auto& c : cases) {
    auto pack = world_->fabric_pack();
    c.spoil(pack);
    world_->set_packs({pack});
    const auto before = tree(dir_.path());
    // For the pack id cases the spoiled id is requested, so the lookup finds the spoiled pack and
    // reaches the name check.
    auto reply = install(c.id);
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_EQ(reply.error(), c.error) << c.name;
    EXPECT_EQ(tree(dir_.path()), before) << c.name;
  }
}

TEST_F(PackInstall, HostileMetadataNamesAreRefused) {
  // A Fabric library whose coordinate climbs out of the libraries folder.
  world_->publish("/fabric-meta/v2/versions/loader/1.20.1/0.15.11/profile/json",
                  R"({"libraries":[{"name":"a:..:b"}]})");
  auto reply = install("fabric-pack");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Unsafe Maven coordinate: a:..:b");
  // The coordinate is refused before the client jar is downloaded, and nothing named after its
  // last part appears under root.
  EXPECT_FALSE(fs::exists(instance("fabric-pack") / "client.jar"));
  EXPECT_FALSE(fs::exists(dir_ / "root" / "b"));
}

TEST_F(PackInstall, ALibraryWithoutAUsableDigestIsNeverInstalled) {
  const std::string path = "libraries/com/example/lib0/1.0/lib0-1.0.jar";
  // A separate client fetches the real version file from the fake world, so each case can edit a
  // copy and publish it back.
  auto client = net::HttpClient::build(net::install_client).value();
  const std::string version_path = "/v1/1.20.1.json";
  auto fetched = client.send(net::Request::get(world_->files().base() + version_path));
  ASSERT_TRUE(fetched.ok() && fetched->body.ok());
  const formats::Value original = formats::parse_value(*fetched->body).value();
  struct Case {
    const char* name;
    std::function<void(formats::Value::Object&)> spoil;
    std::string error;
  } cases[] = {
      {"sha1 null", [](auto& artifact) { artifact["sha1"] = nullptr; },
       "SHA1 mismatch for " + path + ": expected , got "},
      {"sha1 missing", [](auto& artifact) { artifact.erase("sha1"); },
       "Library com.example:lib0:1.0 has a download without a sha1 in the version metadata"},
  };
  for (const auto& c : cases) {
    // Copied from original on every case, so one case's edit does not carry into the next.
    formats::Value document = original;
    // Walks libraries[0].downloads.artifact. The shape is taken as given, since the fake world
    // serves that document.
    auto& library = (*document.get_if<formats::Value::Object>())["libraries"];
    auto& first = (*library.get_if<formats::Value::Array>())[0];
    auto& downloads = (*first.get_if<formats::Value::Object>())["downloads"];
    auto& artifact = (*downloads.get_if<formats::Value::Object>())["artifact"];
    c.spoil(*artifact.get_if<formats::Value::Object>());
    world_->publish(version_path, formats::write_compact(document));
    auto reply = install("fabric-pack");
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_TRUE(reply.error().starts_with(c.error)) << c.name << ": " << reply.error();
    // In both cases the library file is not left at its target path.
    EXPECT_FALSE(fs::exists(instance("fabric-pack") / path)) << c.name;
  }
}

// Without an archive digest, the mods marker falls back to "<id>:<version>", so a version bump
// alone is enough to refetch the archive.
TEST_F(PackInstall, AStaleMarkerFetchesTheChangedArchive) {
  auto pack = world_->fabric_pack();
  pack.archive_sha1.reset();  // the cached downloads/mods.zip has no digest to betray it
  world_->set_packs({pack});
  ASSERT_TRUE(install("fabric-pack").ok());
  EXPECT_TRUE(fs::exists(instance("fabric-pack") / "mods/sodium.jar"));

  pack.version = "1.0.1";
  // publish_zip serves the new archive and returns its URL.
  pack.archive_url = world_->publish_zip("/files/packs/v2.zip", {{"mods/iris.jar", "iris"}}).url;
  world_->set_packs({pack});
  ASSERT_TRUE(install("fabric-pack").ok());
  const fs::path mods = instance("fabric-pack") / "mods";
  EXPECT_EQ(read_file(mods / "iris.jar"), "iris");
  // The stale marker causes the mods folder to be rebuilt, so the old pack's jar is gone.
  EXPECT_FALSE(fs::exists(mods / "sodium.jar"));
  EXPECT_EQ(read_file(mods / ".vesko-mods-ready"), "fabric-pack:1.0.1");
}

}  // namespace
}  // namespace vesko::downloader
