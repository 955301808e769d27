#include "commands/java_manager/setup_java.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/digest.hpp"
#include "fakes/fake_server.hpp"
#include "support/tar_gz_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace vesko::java_manager {
namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using testing::TarEntry;
using Kind = TarEntry::Kind;

constexpr const char* kQuery =
    "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=linux&vendor=eclipse";

std::string java_script(const char* version) {
  return std::string("#!/bin/sh\necho 'openjdk version \"") + version + "\" 2024-01-16' >&2\n";
}

std::string vendor_reply(const std::string& link, const std::string& checksum) {
  return R"([{"binary":{"architecture":"x64","package":{"checksum":")" + checksum +
         R"(","link":")" + link + R"(","name":"jre.tar.gz","size":1}},"version":{"major":17}}])";
}

class SetupJava : public ::testing::Test {
 protected:
  SetupJava() {
    env_.set("XDG_DATA_HOME", (dir_ / "data").string());
    env_.set("PATH", (dir_ / "empty-bin").string());
    fs::create_directories(dir_ / "empty-bin");
  }

  Result<std::string> run(
      platform::JavaRuntimeProfile profile = platform::linux_java_runtime_profile("x86_64")) {
    return provide_java(events_, JavaSetup{env_, vendor_.base(), std::move(profile)});
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& e : events_.events()) {
      EXPECT_EQ(e.name, "java-progress");
      out.push_back(e.payload_json);
    }
    return out;
  }
  fs::path runtime() const { return dir_ / "data/vekso-launcher/runtimes/java-17"; }

  // A vendor API whose runtime is `archive`, announced with `checksum`.
  void serve_runtime(const std::string& archive, std::optional<std::string> checksum = {}) {
    files_.on("GET", "/jre.tar.gz", Reply::text(200, archive));
    vendor_.on("GET", "/v3/assets/latest/17/hotspot",
               Reply::json(200, vendor_reply(
                                    files_.base() + "/jre.tar.gz",
                                    checksum.value_or(digest_hex(archive, Digest::Kind::sha256)))));
  }
  std::string runtime_tarball(bool with_java = true) {
    std::vector<TarEntry> entries{{"jdk-17.0.9+9-jre/", Kind::directory, "", 0755},
                                  {"jdk-17.0.9+9-jre/lib/modules", Kind::file, "m", 0644},
                                  {"release", Kind::file, "JAVA_VERSION=17", 0644}};
    if (with_java) {
      entries.push_back({"jdk-17.0.9+9-jre/bin/java", Kind::file, java_script("17.0.9"), 0755});
    }
    testing::write_tar_gz(dir_ / "fixture.tar.gz", entries);
    return testing::read_file(dir_ / "fixture.tar.gz");
  }

  testing::TempDir dir_;
  platform::MapEnvironment env_;
  RecordingEventSink events_;
  fakes::FakeServer vendor_;
  fakes::FakeServer files_;
};

std::string st(const std::string& text) {
  return R"({"status":")" + text + R"("})";
}

TEST_F(SetupJava, OverrideIsReturnedExactlyAsSet) {
  const std::string value = (dir_ / "java 21 ").string();  // blanks included
  testing::write_file(value, java_script("21"), true);
  env_.set("VEKSO_JAVA_PATH", value);
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, value);
  EXPECT_EQ(statuses(), (std::vector<std::string>{st("Using Devad Java: " + value)}));
}

TEST_F(SetupJava, MissingOverrideFallsBackToTheSearchPath) {
  env_.set("VEKSO_JAVA_PATH", (dir_ / "missing/java").string());
  testing::write_file(dir_ / "bin/java", java_script("17.0.8"), true);
  env_.set("PATH", (dir_ / "empty-bin").string() + ":" + (dir_ / "bin").string());
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, (dir_ / "bin/java").string());
  EXPECT_EQ(statuses(), (std::vector<std::string>{
                            st("VEKSO_JAVA_PATH is missing or older than Java 17."),
                            st("Found system Java 17+: " + (dir_ / "bin/java").string())}));
}

TEST_F(SetupJava, OldSystemJavaWithAnInstalledRuntimeSendsNoRequest) {
  env_.set("VEKSO_JAVA_PATH", dir_.path().string());  // a folder: no probe answers for it
  testing::write_file(dir_ / "bin/java", java_script("1.8.0_381"), true);
  env_.set("PATH", (dir_ / "bin").string());
  testing::write_file(runtime() / "bin/java", "installed", true);
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, (runtime() / "bin/java").string());
  EXPECT_EQ(statuses(),
            (std::vector<std::string>{st("VEKSO_JAVA_PATH is missing or older than Java 17."),
                                      st("System Java is older than 17. Using local JRE."),
                                      st("Java 17 not found. Downloading local JRE...")}));
  EXPECT_TRUE(vendor_.requests().empty());
}

TEST_F(SetupJava, DownloadsVerifiesAndUnpacksTheRuntime) {
  serve_runtime(runtime_tarball());
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, (runtime() / "bin/java").string());
  EXPECT_EQ(statuses(), (std::vector<std::string>{
                            st("Java 17 not found. Downloading local JRE..."),
                            st("Querying Adoptium API..."), st("Downloading Java 17 JRE..."),
                            st("Extracting Java..."), st("Local Java ready.")}));
  ASSERT_EQ(vendor_.requests().size(), 1u);
  EXPECT_EQ(vendor_.requests()[0].target, kQuery);
  EXPECT_EQ(vendor_.requests()[0].header("user-agent"), std::nullopt);
  EXPECT_TRUE(is_java_17_or_newer(*java));  // unpacked with its execute bit
  EXPECT_FALSE(fs::exists(runtime() / "jre.tar.gz"));
  EXPECT_FALSE(fs::exists(runtime() / "release"));
  EXPECT_EQ(testing::read_file(runtime() / "lib/modules"), "m");

  // The next call finds it installed.
  files_.clear_requests();
  vendor_.clear_requests();
  ASSERT_EQ(*run(), (runtime() / "bin/java").string());
  EXPECT_TRUE(vendor_.requests().empty());
  EXPECT_TRUE(files_.requests().empty());
}

TEST_F(SetupJava, WindowsProfileUnpacksTheZipRuntime) {
  testing::write_zip(dir_ / "fixture.zip", {{"jdk-17/", ""},
                                            {"jdk-17/bin/", ""},
                                            {"jdk-17/bin/javaw.exe", "MZ"},
                                            {"release", "JAVA_VERSION=17"}});
  serve_runtime(testing::read_file(dir_ / "fixture.zip"));
  auto java = run(platform::windows_java_runtime_profile());
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, (runtime() / "bin/javaw.exe").string());
  EXPECT_EQ(
      vendor_.requests()[0].target,
      "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse");
  EXPECT_FALSE(fs::exists(runtime() / "jre.zip"));
  EXPECT_FALSE(fs::exists(runtime() / "release"));
}

TEST_F(SetupJava, VendorFailures) {
  struct Case {
    const char* name;
    Reply reply;
    std::string text;
  } cases[] = {
      {"404", Reply::text(404, "no such release"),
       "Adoptium API returned 404 Not Found: no such release"},
      {"empty array", Reply::json(200, "[]"), "API returned empty array for OS: linux, Arch: x64"},
      {"object", Reply::json(200, "{}"), "API returned empty array for OS: linux, Arch: x64"},
      {"not json", Reply::text(200, "<html>"),
       "Failed to parse JSON: error decoding response body"},
      {"no binary", Reply::json(200, R"([{"version":{}}])"), "Missing 'binary' field"},
      {"binary not object", Reply::json(200, R"([{"binary":3}])"),
       "Missing 'package' field in binary data"},
      {"no package", Reply::json(200, R"([{"binary":{}}])"),
       "Missing 'package' field in binary data"},
      {"numeric link", Reply::json(200, R"([{"binary":{"package":{"link":5}}}])"),
       "Missing or invalid 'link' string in package data"},
      {"file link", Reply::json(200, vendor_reply("file:///etc/passwd", std::string(64, 'a'))),
       "Java runtime download link is not an http or https address: file:///etc/passwd"},
      {"no checksum",
       Reply::json(200, R"([{"binary":{"package":{"link":"https://127.0.0.1:1/x"}}}])"),
       "Missing or invalid 'checksum' string in package data"},
  };
  for (const auto& c : cases) {
    vendor_.on("GET", "/v3/assets/latest/17/hotspot", c.reply);
    auto java = run();
    EXPECT_EQ(java.ok() ? "" : java.error(), c.text) << c.name;
  }
  EXPECT_FALSE(fs::exists(runtime()));
}

TEST_F(SetupJava, UnreachableVendorIsANetworkError) {
  fakes::RefusedPort refused;
  auto java = provide_java(
      events_, JavaSetup{env_, refused.base(), platform::linux_java_runtime_profile("x86_64")});
  EXPECT_EQ(java.error(),
            "Network error: error sending request for url (" + refused.base() + kQuery + ")");
}

TEST_F(SetupJava, ChecksumMismatchWritesNothing) {
  // An error page in place of the runtime: the status is not looked at, the checksum is.
  const std::string page = "<html>500</html>";
  files_.on("GET", "/jre.tar.gz", Reply::text(500, page));
  vendor_.on("GET", "/v3/assets/latest/17/hotspot",
             Reply::json(200, vendor_reply(files_.base() + "/jre.tar.gz", std::string(64, 'a'))));
  auto java = run();
  EXPECT_EQ(java.error(), "Java runtime checksum mismatch: expected " + std::string(64, 'a') +
                              ", got " + digest_hex(page, Digest::Kind::sha256));
  EXPECT_FALSE(fs::exists(runtime()));
}

TEST_F(SetupJava, UnpackFailureKeepsTheArchive) {
  serve_runtime("<html>not a tarball</html>");
  auto java = run();
  ASSERT_FALSE(java.ok());
  EXPECT_FALSE(java.error().empty());
  EXPECT_EQ(testing::read_file(runtime() / "jre.tar.gz"), "<html>not a tarball</html>");
  EXPECT_EQ(statuses().back(), st("Extracting Java..."));
}

TEST_F(SetupJava, RuntimeWithoutJavaFailsAndDropsTheArchive) {
  serve_runtime(runtime_tarball(/*with_java=*/false));
  EXPECT_EQ(run().error(), "Java extraction failed.");
  EXPECT_FALSE(fs::exists(runtime() / "jre.tar.gz"));
}

TEST_F(SetupJava, OverrideThatIsNotUnicodeIsPassedOverSilently) {
  testing::write_file(dir_ / "bin/java", java_script("21"), true);
  env_.set("PATH", (dir_ / "bin").string());
  testing::write_file(dir_ / "java\xff", java_script("21"), true);  // would qualify
  env_.set("VEKSO_JAVA_PATH", (dir_ / "java\xff").string());
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(
      statuses(),
      (std::vector<std::string>{st("Found system Java 17+: " + (dir_ / "bin/java").string())}));
}

TEST_F(SetupJava, NoDataFolderFailsAfterTheSearch) {
  platform::MapEnvironment bare;
  bare.set("PATH", (dir_ / "empty-bin").string());
  auto java = provide_java(events_, JavaSetup{bare, vendor_.base()});
  EXPECT_EQ(java.error(), "Could not find system data directory");
  EXPECT_EQ(statuses(),
            (std::vector<std::string>{st("Java 17 not found. Downloading local JRE...")}));
}

TEST_F(SetupJava, ThisMachinesJava17IsFoundOnThePath) {
  env_.set("PATH", "/usr/bin");
  net::Endpoints endpoints;
  endpoints.java_vendor_api_base = vendor_.base();
  auto reply = setup_java(events_, env_, endpoints);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, "\"/usr/bin/java\"");
  EXPECT_EQ(statuses(), (std::vector<std::string>{st("Found system Java 17+: /usr/bin/java")}));
}

}  // namespace
}  // namespace vesko::java_manager
