/*
 * Tests the loader installers and their helpers: maven_path turning coordinates into repository
 * paths, trimming of process output, BoundedCapture, the Fabric profile fetch against a FakeWorld,
 * and the Forge installer run through a shell script that stands in for java. ForgeInstall's
 * script records its arguments and working folder in dir_ and then runs a given body, so tests can
 * check both how install_forge_loader invoked the installer and what it reported. The marker file
 * kForgeMarker records the installed pair, and a matching marker makes a later install skip the
 * installer.
 */
#include "commands/downloader/loader_install.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_world.hpp"
#include "support/temp_dir.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using fakes::FakeWorld;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Only group:artifact:version is accepted, and dots in the group become folders, as in "a:b:c"
// giving "a/b/c/b-c.jar". Any ".." or "/" in any part is rejected as unsafe.
TEST(MavenPath, CoordinatesToRepositoryPaths) {
  struct Case {
    const char* coordinate;
    const char* result;  // or the failure text
    bool ok;
  } cases[] = {
      {"net.fabricmc:fabric-loader:0.15.11",
       "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar", true},
      {"a:b:c", "a/b/c/b-c.jar", true},
      {"a:b:c:d", "Unsupported Maven coordinate: a:b:c:d", false},
      {"a:b", "Unsupported Maven coordinate: a:b", false},
      {"a:..:b", "Unsafe Maven coordinate: a:..:b", false},
      {"a..b:c:d", "Unsafe Maven coordinate: a..b:c:d", false},
      {"a:b/c:d", "Unsafe Maven coordinate: a:b/c:d", false},
      {"a:b:..", "Unsafe Maven coordinate: a:b:..", false},
  };
  for (const auto& c : cases) {
    auto path = maven_path(c.coordinate);
    ASSERT_EQ(path.ok(), c.ok) << c.coordinate;
    // On success the path is compared, on failure the error text.
    EXPECT_EQ(c.ok ? *path : path.error(), c.result);
  }
}

// Output is cut to its last 3000 characters behind "...". For 5000 ASCII characters that drops the
// first 2000. For 3001 two-byte characters (6002 bytes) only the first character goes, which shows
// the limit counts characters, not bytes.
TEST(ProcessOutputText, CarriageReturnsGoAndLongOutputKeepsItsLast3000Characters) {
  EXPECT_EQ(process_output_text("a\r\nb\r\n"), "a\nb\n");
  EXPECT_EQ(process_output_text("\xff"), "\xef\xbf\xbd");
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += static_cast<char>('a' + i % 26);
  EXPECT_EQ(process_output_text(long_text), "..." + long_text.substr(2000));
  std::string cyrillic;
  for (int i = 0; i < 3001; ++i) cyrillic += "\xd0\xb6";  // two bytes each
  EXPECT_EQ(process_output_text(cyrillic), "..." + cyrillic.substr(2));
}

// With a 16-byte head and a 64-byte tail, 1000 lines overflow the capture, and bytes() joins the
// first 16 bytes directly to the last 64 with no marker between them. Input under the limits comes
// back unchanged.
TEST(BoundedCapture, KeepsHeadAndTailAndGivesTheSameMessageText) {
  BoundedCapture capture(16, 64);
  std::string all;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    capture.append(line);
    all += line;
  }
  EXPECT_GT(capture.dropped(), 0u);
  const std::string kept = capture.bytes();
  EXPECT_EQ(kept.substr(0, 16), all.substr(0, 16));
  EXPECT_EQ(kept.substr(16), all.substr(all.size() - 64));
  BoundedCapture small(16, 64);
  small.append("short");
  EXPECT_EQ(small.bytes(), "short");
}

class FabricProfile : public ::testing::Test {
 protected:
  FabricProfile() {
    pack_.minecraft_version = "1.20.1";
    pack_.loader_version = "0.15.11";
  }
  // The route includes both versions from pack_, so the fetch asks for exactly this profile.
  Result<std::vector<DownloadTarget>> fetch(std::string body, int status = 200) {
    world_.files().on("GET", "/fabric-meta/v2/versions/loader/1.20.1/0.15.11/profile/json",
                      fakes::Reply::text(status, std::move(body)));
    return install_fabric_loader(world_.endpoints(), net::fabric_profile_client, pack_);
  }
  FakeWorld world_;
  formats::LauncherPack pack_;
};

TEST_F(FabricProfile, TargetsAndTexts) {
  auto targets = fetch(R"({"libraries":[{"name":"a:b:1","url":"http://m/repo","sha1":"ab"},)"
                       R"({"name":"c.d:e:2"}]})");
  ASSERT_TRUE(targets.ok()) << targets.error();
  ASSERT_EQ(targets->size(), 2u);
  // A library's own url is joined to its path as-is; one without a url falls back to
  // fabric_maven_base, and a missing sha1 stays nullopt.
  EXPECT_EQ((*targets)[0].url, "http://m/repoa/b/1/b-1.jar");  // joined without a slash
  EXPECT_EQ((*targets)[0].path, "libraries/a/b/1/b-1.jar");
  EXPECT_EQ((*targets)[0].sha1, "ab");
  EXPECT_EQ((*targets)[1].url, world_.endpoints().fabric_maven_base + "c/d/e/2/e-2.jar");
  EXPECT_EQ((*targets)[1].sha1, std::nullopt);
  EXPECT_EQ(world_.files().requests()[0].header("user-agent"), "VeskoNetwork-Launcher/0.1.2");

  // A 500 with an HTML body reports the JSON parse failure, not the status.
  EXPECT_EQ(fetch("<html>", 500).error(),
            "Не удалось прочитать Fabric profile: expected value at line 1 column 1");
  EXPECT_EQ(fetch(R"({"libraries":{}})").error(), "Fabric profile не содержит libraries.");
  EXPECT_EQ(fetch(R"({"libraries":[{"url":"x"}]})").error(), "Fabric library без Maven name.");
  EXPECT_EQ(fetch(R"({"libraries":[{"name":"a:b:c:d"}]})").error(),
            "Unsupported Maven coordinate: a:b:c:d");
  fakes::RefusedPort refused;
  net::Endpoints e = world_.endpoints();
  e.fabric_meta_base = refused.base();
  // A refused connection reports the full URL, showing fabric_meta_base joined with
  // "/v2/versions/loader/...".
  EXPECT_EQ(install_fabric_loader(e, net::fabric_profile_client, pack_).error(),
            "Не удалось получить Fabric profile: error sending request for url (" + refused.base() +
                "/v2/versions/loader/1.20.1/0.15.11/profile/json)");
}

// A space, "#", "?", "&", "+" and "%" are all percent-encoded, so each version stays a single path
// segment.
TEST_F(FabricProfile, VersionsStayOnePathSegmentEach) {
  pack_.minecraft_version = "1.20 pre#1?x&y";
  pack_.loader_version = "0.15+build%1";
  (void)install_fabric_loader(world_.endpoints(), net::fabric_profile_client, pack_);
  ASSERT_EQ(world_.files().requests().size(), 1u);
  EXPECT_EQ(world_.files().requests()[0].target,
            "/fabric-meta/v2/versions/loader/1.20%20pre%231%3Fx%26y/0.15%2Bbuild%251/profile/json");
}

// Forge with a stand-in "java": a shell script that records its arguments
// and working folder and behaves as told.
class ForgeInstall : public ::testing::Test {
 protected:
  ForgeInstall() {
    pack_.minecraft_version = "1.20.1";
    pack_.loader_version = "47.2.0";
    // Serving the installer for this pair lets the download step succeed before java is run.
    world_.add_forge_installer("1.20.1", "47.2.0");
    fs::create_directories(instance_);
  }
  // The script overwrites dir_/args and dir_/cwd on every run, so their contents show the most
  // recent invocation.
  void java_script(const std::string& body) {
    write_file(java_,
               "#!/bin/sh\necho \"$@\" > \"" + (dir_ / "args").string() + "\"\npwd > \"" +
                   (dir_ / "cwd").string() + "\"\n" + body,
               true);
  }
  Status run(std::optional<std::string> java) {
    return install_forge_loader(events_, client_, world_.endpoints(), pack_, instance_, java);
  }
  TempDir dir_;
  fs::path instance_ = dir_ / "instance";
  fs::path java_ = dir_ / "java";
  FakeWorld world_;
  formats::LauncherPack pack_;
  NullEventSink events_;
  net::HttpClient client_ = net::HttpClient::build(net::install_client).value();
};

// Exit code 3, with CRLF on stdout and 5000 characters on stderr, gives "out\n" and "..." plus the
// last 3000 characters. The installer runs as "-jar <jar> --installClient <instance>" from inside
// the instance folder, and a failure writes no marker. A clean exit that leaves no version JSON is
// still an error. A blank or absent java and a missing executable each get their own message.
TEST_F(ForgeInstall, FailureTextsAndTheInstallersCommandLine) {
  std::string noisy;
  for (int i = 0; i < 500; ++i) noisy += "0123456789";
  java_script("printf 'out\\r\\n'; printf '" + noisy + "' >&2; exit 3\n");
  Status failed = run(java_.string());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(),
            "Forge installer failed.\nstdout:\nout\n\nstderr:\n..." + noisy.substr(2000));
  EXPECT_EQ(read_file(dir_ / "args"),
            "-jar " + (instance_ / "downloads/forge-47.2.0-installer.jar").string() +
                " --installClient " + instance_.string() + "\n");
  EXPECT_EQ(read_file(dir_ / "cwd"), instance_.string() + "\n");
  EXPECT_FALSE(fs::exists(instance_ / kForgeMarker));

  java_script("exit 0\n");
  EXPECT_EQ(run(java_.string()).error(),
            "Forge installer completed, but " +
                (instance_ / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json").string() +
                " was not created.");
  EXPECT_EQ(run(std::string(" \t")).error(), "Java is required to install Forge.");
  EXPECT_EQ(run(std::nullopt).error(), "Java is required to install Forge.");
  EXPECT_EQ(run((dir_ / "no-such-java").string()).error(),
            "Could not start Forge installer: No such file or directory (os error 2)");
}

// Neither an empty hash nor 40 zeros matches, so java is never started and the downloaded jar is
// not kept.
TEST_F(ForgeInstall, AnInstallerFailingItsCheckIsNeverRun) {
  java_script("exit 0\n");
  // An empty expected SHA-1 is a value like any other, not "no check".
  for (const std::string& sha1 : {std::string(), std::string(40, '0')}) {
    pack_.forge_installer_sha1 = sha1;
    Status failed = run(java_.string());
    ASSERT_FALSE(failed.ok()) << "[" << sha1 << "]";
    EXPECT_TRUE(
        failed.error().starts_with("SHA1 mismatch for downloads/forge-47.2.0-installer.jar:"
                                   " expected " +
                                   sha1 + ", got "))
        << failed.error();
    EXPECT_FALSE(fs::exists(dir_ / "args")) << "[" << sha1 << "]";
    EXPECT_FALSE(fs::exists(instance_ / "downloads/forge-47.2.0-installer.jar"));
  }
}

// An existing launcher profiles file survives the install.
TEST_F(ForgeInstall, TheMarkerSkipsAndTheProfilesFileIsKept) {
  write_file(instance_ / kLauncherProfilesFile, "{\"mine\":1}");
  java_script(
      "mkdir -p versions/1.20.1-forge-47.2.0 && "
      "touch versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json\n");
  ASSERT_TRUE(run(java_.string()).ok());
  EXPECT_EQ(read_file(instance_ / kForgeMarker), "1.20.1:47.2.0");
  EXPECT_EQ(read_file(instance_ / kLauncherProfilesFile), "{\"mine\":1}");

  // Removing the args file means its absence after the next run proves the installer did not run.
  fs::remove(dir_ / "args");
  // The marker with a trailing newline still matches "1.20.1:47.2.0", so the install is skipped.
  write_file(instance_ / kForgeMarker, "1.20.1:47.2.0\n");
  ASSERT_TRUE(run(java_.string()).ok());
  EXPECT_FALSE(fs::exists(dir_ / "args"));  // not run again

  pack_.loader_version = "47.2.1";  // a new stamp installs again
  world_.add_forge_installer("1.20.1", "47.2.1");
  java_script(
      "mkdir -p versions/1.20.1-forge-47.2.1 && "
      "touch versions/1.20.1-forge-47.2.1/1.20.1-forge-47.2.1.json\n");
  ASSERT_TRUE(run(java_.string()).ok());
  EXPECT_TRUE(fs::exists(dir_ / "args"));
  EXPECT_EQ(read_file(instance_ / kForgeMarker), "1.20.1:47.2.1");
}

// If the two streams were not read while the child runs, it would block on a full pipe and the run
// would never end; the error keeps the last 3000 characters of each stream.
TEST_F(ForgeInstall, ATalkativeInstallerIsDrainedToTheEnd) {
  // 4 MiB on each stream: more than any pipe holds.
  java_script(
      "head -c 4194304 /dev/zero | tr '\\0' x; head -c 4194304 /dev/zero | tr '\\0' y >&2;"
      " exit 1\n");
  Status failed = run(java_.string());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Forge installer failed.\nstdout:\n..." + std::string(3000, 'x') +
                                "\nstderr:\n..." + std::string(3000, 'y'));
}

}  // namespace
}  // namespace vesko::downloader
