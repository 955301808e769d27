/*
 * Tests `provide_java`, which looks for a Java 17+ executable in a fixed order. It tries the
 * override variable first, then the search path, then an installed runtime under the data folder.
 * Last, it queries the vendor API, downloads the archive, checks its sha256 and unpacks it into
 * the runtimes folder. Each test runs against fake HTTP servers, one for the API and one for the
 * archive, and a map environment whose data home and PATH point into a temporary folder. It checks
 * the returned path and the exact sequence of "java-progress" status events. The failure tests
 * cover vendor errors, checksum mismatch, unpack failure, a full disk and a killed process. Each
 * must leave no partial runtime and must keep an existing runtime folder until a complete
 * replacement is ready.
 */
#include "commands/java_manager/setup_java.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "commands/downloader/archive_extraction.hpp"
#include "commands/java_manager/runtime_tarball.hpp"
#include "core/digest.hpp"
#include "fakes/fake_server.hpp"
#include "support/file_size_limit.hpp"
#include "support/tar_gz_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace vesko::java_manager {
namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using testing::TarEntry;
using Kind = TarEntry::Kind;

// The exact request target expected for the Linux x86_64 profile.
constexpr const char* kQuery =
    "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=linux&vendor=eclipse";
// The request target expected for the Windows profile, differing only in `os`.
constexpr const char* kWindowsQuery =
    "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse";

// A runtime's own "lib/modules" is tens of megabytes; a few are enough to be
// cut short by the limits below, and they pack small.
constexpr std::size_t kModulesBytes = 4 << 20;
// A 1 MiB file-size limit is smaller than the 4 MiB "lib/modules", so an unpack under it stops
// inside that file, after "bin/java" has been written.
constexpr rlim_t kDiskRoom = 1 << 20;

// Builds exactly `kModulesBytes` of repetitive text that compresses well. The loop may overshoot
// on its last line, and `resize` trims the result back so later `file_size` checks can compare for
// equality.
std::string modules_content() {
  std::string content;
  content.reserve(kModulesBytes);
  for (std::size_t i = 0; content.size() < kModulesBytes; ++i) {
    content += "module " + std::to_string(i % 9973) + "\n";
  }
  content.resize(kModulesBytes);
  return content;
}

// A script that prints its banner on standard error, so the probe accepts it when `version` is 17
// or newer.
std::string java_script(const char* version) {
  return std::string("#!/bin/sh\necho 'openjdk version \"") + version + "\" 2024-01-16' >&2\n";
}

// A one-element JSON array in the shape the set-up reads: `binary.package.checksum` and
// `binary.package.link`.
std::string vendor_reply(const std::string& link, const std::string& checksum) {
  return R"([{"binary":{"architecture":"x64","package":{"checksum":")" + checksum +
         R"(","link":")" + link + R"(","name":"jre.tar.gz","size":1}},"version":{"major":17}}])";
}

class SetupJava : public ::testing::Test {
 protected:
  // PATH points at an empty folder, so no system Java is found unless a test adds one. The data
  // home puts the runtimes folder inside the temporary folder.
  SetupJava() {
    env_.set("XDG_DATA_HOME", (dir_ / "data").string());
    env_.set("PATH", (dir_ / "empty-bin").string());
    fs::create_directories(dir_ / "empty-bin");
  }

  // The default profile is Linux on x86_64, which matches `kQuery`.
  Result<std::string> run(
      platform::JavaRuntimeProfile profile = platform::linux_java_runtime_profile("x86_64")) {
    return provide_java(events_, JavaSetup{env_, vendor_.base(), std::move(profile)});
  }
  // The statuses sent, from the `from`th on.
  std::vector<std::string> statuses(std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto events = events_.events();
    for (std::size_t i = from; i < events.size(); ++i) {
      const auto& e = events[i];
      EXPECT_EQ(e.name, "java-progress");
      out.push_back(e.payload_json);
    }
    return out;
  }
  fs::path runtime() const { return dir_ / "data/vekso-launcher/runtimes/java-17"; }
  // What the runtimes folder holds, by name.
  std::vector<std::string> runtimes() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runtime().parent_path(), ec)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The set-up with no vendor answering, and what it then fails with.
  Result<std::string> run_offline(
      platform::JavaRuntimeProfile profile = platform::linux_java_runtime_profile("x86_64")) {
    return provide_java(events_, JavaSetup{env_, refused_.base(), std::move(profile)});
  }
  std::string offline_failure(const char* query = kQuery) const {
    return "Network error: error sending request for url (" + refused_.base() + query + ")";
  }

  // A vendor API whose runtime is `archive`, announced with `checksum`.
  void serve_runtime(const std::string& archive, std::optional<std::string> checksum = {}) {
    files_.on("GET", "/jre.tar.gz", Reply::text(200, archive));
    vendor_.on("GET", "/v3/assets/latest/17/hotspot",
               Reply::json(200, vendor_reply(
                                    files_.base() + "/jre.tar.gz",
                                    checksum.value_or(digest_hex(archive, Digest::Kind::sha256)))));
  }
  // The archive carries a top-level "release" that must not appear after unpacking. Without
  // `with_java` it lacks "bin/java", so it unpacks cleanly but yields no runtime.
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
  // A runtime packed as the vendor packs it: "bin" long before a large
  // "lib/modules", so a cut-short unpacking has written the executable.
  std::string vendor_tarball() {
    testing::write_tar_gz(dir_ / "vendor.tar.gz",
                          {{"jdk-17.0.9+9-jre/", Kind::directory, "", 0755},
                           {"jdk-17.0.9+9-jre/bin/", Kind::directory, "", 0755},
                           {"jdk-17.0.9+9-jre/bin/java", Kind::file, java_script("17.0.9"), 0755},
                           {"jdk-17.0.9+9-jre/lib/", Kind::directory, "", 0755},
                           {"jdk-17.0.9+9-jre/lib/modules", Kind::file, modules_content(), 0644}});
    return testing::read_file(dir_ / "vendor.tar.gz");
  }
  // The zip counterpart of `vendor_tarball` for the Windows profile, whose executable is
  // "bin/javaw.exe".
  std::string vendor_zip() {
    testing::write_zip(dir_ / "vendor.zip", {{"jdk-17/", ""},
                                             {"jdk-17/bin/", ""},
                                             {"jdk-17/bin/javaw.exe", "MZ"},
                                             {"jdk-17/lib/", ""},
                                             {"jdk-17/lib/modules", modules_content()}});
    return testing::read_file(dir_ / "vendor.zip");
  }

  testing::TempDir dir_;
  platform::MapEnvironment env_;
  // Records every event `provide_java` sends; `statuses` reads it back.
  RecordingEventSink events_;
  fakes::FakeServer vendor_;
  fakes::FakeServer files_;
  // A port nobody listens on; `run_offline` and `offline_failure` use its base address.
  fakes::RefusedPort refused_;
};

// Wraps a status text in the exact JSON payload the events carry, so whole payloads can be
// compared.
std::string st(const std::string& text) {
  return R"({"status":")" + text + R"("})";
}

// A path with blanks, including a trailing one, comes back byte for byte: the override is neither
// trimmed nor rewritten.
TEST_F(SetupJava, OverrideIsReturnedExactlyAsSet) {
  const std::string value = (dir_ / "java 21 ").string();  // blanks included
  testing::write_file(value, java_script("21"), true);
  env_.set("VEKSO_JAVA_PATH", value);
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, value);
  EXPECT_EQ(statuses(), (std::vector<std::string>{st("Using Devad Java: " + value)}));
}

// The missing override produces its own status, and the search then skips the empty first PATH
// entry to reach the second.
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

// A folder as override fails the probe and the 1.8 system Java is too old, so the installed
// runtime is used. The "Downloading" status is sent before the installed runtime is checked, but
// no request reaches the vendor.
TEST_F(SetupJava, OldSystemJavaWithAnInstalledRuntimeSendsNoRequest) {
  env_.set("VEKSO_JAVA_PATH", dir_.path().string());  // a folder: no probe answers for it
  testing::write_file(dir_ / "bin/java", java_script("1.8.0_381"), true);
  env_.set("PATH", (dir_ / "bin").string());
  testing::write_file(runtime() / "bin/java", java_script("17.0.9"), true);
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, (runtime() / "bin/java").string());
  EXPECT_EQ(statuses(),
            (std::vector<std::string>{st("VEKSO_JAVA_PATH is missing or older than Java 17."),
                                      st("System Java is older than 17. Using local JRE."),
                                      st("Java 17 not found. Downloading local JRE...")}));
  EXPECT_TRUE(vendor_.requests().empty());
}

// The full download path: one API request with the expected query and no user-agent header.
// Afterwards the archive and the top-level "release" are gone, and the runtimes folder holds only
// "java-17".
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
  EXPECT_EQ(runtimes(), std::vector<std::string>{"java-17"});  // nothing staged is left

  // The next call finds it installed.
  files_.clear_requests();
  vendor_.clear_requests();
  ASSERT_EQ(*run(), (runtime() / "bin/java").string());
  EXPECT_TRUE(vendor_.requests().empty());
  EXPECT_TRUE(files_.requests().empty());
}

// The Windows profile unpacks a zip and returns "bin/javaw.exe"; the archive file and "release"
// must not remain.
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

// Each row re-binds the API route and expects an exact error. "{}" is treated like an empty array,
// and a non-object `binary` reads as a missing `package`. The "file link" row carries a
// well-formed 64-character checksum, so only the link's scheme is at fault. The "no checksum" row
// has a valid https link, so the link is checked before the checksum.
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
  // None of these failures creates the runtime folder.
  EXPECT_FALSE(fs::exists(runtime()));
}

// A refused connection is reported as a network error that names the full request URL.
TEST_F(SetupJava, UnreachableVendorIsANetworkError) {
  EXPECT_EQ(run_offline().error(), offline_failure());
}

// The file server answers 500, but the set-up hashes the body anyway. The error names both the
// announced and the computed digest.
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

TEST_F(SetupJava, UnpackFailureLeavesNothingBehind) {
  serve_runtime("<html>not a tarball</html>");
  auto java = run();
  ASSERT_FALSE(java.ok());
  EXPECT_FALSE(java.error().empty());
  // Not even a staging entry may remain in the runtimes folder.
  EXPECT_EQ(runtimes(), std::vector<std::string>{});
  // The last status sent is "Extracting Java...", which shows the failure came from unpacking and
  // not from the download.
  EXPECT_EQ(statuses().back(), st("Extracting Java..."));
}

TEST_F(SetupJava, RuntimeWithoutJavaFailsAndLeavesNothingBehind) {
  serve_runtime(runtime_tarball(/*with_java=*/false));
  // The archive unpacks, but without "bin/java" the set-up fails with a fixed text and removes
  // what it unpacked.
  EXPECT_EQ(run().error(), "Java extraction failed.");
  EXPECT_EQ(runtimes(), std::vector<std::string>{});
}

// For each archive format, the extractor first runs directly under the same file-size limit. That
// gives the expected error and confirms a partial tree with the executable already exists at that
// point. The set-up must then fail with that same error and leave no runtime. A later offline run
// must not pick up any partial tree, and a full run must produce the complete runtime.
TEST_F(SetupJava, FullDiskWhileUnpackingLeavesNoRuntime) {
  struct Case {
    const char* name;
    platform::JavaRuntimeProfile profile;
    std::string archive;
    Status (*extract)(const fs::path&, const fs::path&);
    const char* query;
  } cases[] = {
      {"tar.gz", platform::linux_java_runtime_profile("x86_64"), vendor_tarball(),
       extract_runtime_tarball, kQuery},
      {"zip", platform::windows_java_runtime_profile(), vendor_zip(),
       downloader::extract_runtime_archive, kWindowsQuery},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so each format starts with no runtimes folder at all.
    fs::remove_all(runtime().parent_path());
    serve_runtime(c.archive);
    const fs::path archive = dir_ / "expected" / c.profile.archive_file_name;
    testing::write_file(archive, c.archive);
    Status expected;
    {
      // The limit is scoped to the block so it lifts before the assertions and the later runs.
      testing::FileSizeLimit full(kDiskRoom);
      expected = c.extract(archive, dir_ / "expected/runtime");
    }
    ASSERT_FALSE(expected.ok());
    // The unpack was cut short after writing the executable, so the set-up cannot rely on the
    // executable's presence to tell a complete runtime.
    ASSERT_TRUE(fs::exists(dir_ / "expected/runtime" / c.profile.java_executable));

    // Starts as a failure so the variable exists before the limited block assigns the real result.
    Result<std::string> java = fail("not run");
    {
      testing::FileSizeLimit full(kDiskRoom);
      java = run(c.profile);
    }
    EXPECT_EQ(java.ok() ? "" : java.error(), expected.error());
    EXPECT_EQ(runtimes(), std::vector<std::string>{});

    // Without the vendor, no runtime is there to be taken.
    auto offline = run_offline(c.profile);
    // Had the partial runtime been kept as installed, this run would return its path; instead it
    // must reach the refused vendor and fail.
    EXPECT_EQ(offline.ok() ? *offline : offline.error(), offline_failure(c.query));

    // With the vendor, the whole runtime.
    java = run(c.profile);
    ASSERT_TRUE(java.ok()) << java.error();
    EXPECT_EQ(*java, (runtime() / c.profile.java_executable).string());
    // The full "lib/modules" proves the later run unpacked everything and not just enough to pass
    // the probe.
    EXPECT_EQ(fs::file_size(runtime() / "lib/modules"), kModulesBytes);
    EXPECT_EQ(runtimes(), std::vector<std::string>{"java-17"});
  }
}

TEST_F(SetupJava, KilledWhileUnpackingLeavesNoRuntime) {
  serve_runtime(vendor_tarball());
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The system kills the process at the write that passes the limit, in
    // the middle of "lib/modules", as a player closing the launcher would.
    rlimit room{kDiskRoom, kDiskRoom};
    // Core dumps are disabled so the killed child leaves no core file. With SIGXFSZ at its default
    // action the kernel ends the process at the write that passes the limit, where an ignored
    // signal would only make the write fail. `_exit` keeps the child from running the parent's
    // test teardown, should `run` return.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &room);
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(SIGXFSZ, SIG_DFL);
    (void)run();
    ::_exit(0);
  }
  // The child must have died of SIGXFSZ, which proves the kill happened mid-unpack and not after a
  // normal return.
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGXFSZ) << wait_status;
  // `symlink_status` makes even a dangling link at the runtime path count as present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(runtime())));

  // The next run installs the whole runtime and clears what the killed one left.
  auto java = run();
  ASSERT_TRUE(java.ok()) << java.error();
  EXPECT_EQ(*java, (runtime() / "bin/java").string());
  EXPECT_EQ(fs::file_size(runtime() / "lib/modules"), kModulesBytes);
  // Only "java-17" remains, so whatever the killed run left in the runtimes folder has been
  // removed.
  EXPECT_EQ(runtimes(), std::vector<std::string>{"java-17"});
}

// Three broken installs: a file that is not a program, a script that fails to start a JVM, and a
// Java 11. Each must survive failed reinstalls untouched, then be replaced completely, left-over
// file included.
TEST_F(SetupJava, BrokenInstalledRuntimeIsInstalledAgain) {
  struct Case {
    const char* name;
    std::string java;
    bool executable;
  } cases[] = {
      {"not a program", "installed", false},
      {"no server JVM",
       "#!/bin/sh\necho 'Error: missing `server\' JVM at `lib/server/libjvm.so\'.' >&2\nexit 1\n",
       true},
      {"older than 17", java_script("11.0.21"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(runtime().parent_path());
    testing::write_file(runtime() / "bin/java", c.java, c.executable);
    testing::write_file(runtime() / "lib/left-over", "old");

    // No vendor: its failure, and the old folder as it was.
    auto offline = run_offline();
    EXPECT_EQ(offline.ok() ? *offline : offline.error(), offline_failure());
    // A runtime that cannot be unpacked: its failure, and the old folder as it was.
    serve_runtime("<html>not a tarball</html>");
    EXPECT_FALSE(run().ok());
    EXPECT_EQ(testing::read_file(runtime() / "bin/java"), c.java);
    EXPECT_EQ(testing::read_file(runtime() / "lib/left-over"), "old");
    EXPECT_EQ(runtimes(), std::vector<std::string>{"java-17"});

    serve_runtime(runtime_tarball());
    // The event count is noted so `statuses(sent)` compares only this run's statuses.
    const std::size_t sent = events_.events().size();
    auto java = run();
    ASSERT_TRUE(java.ok()) << java.error();
    EXPECT_EQ(*java, (runtime() / "bin/java").string());
    EXPECT_TRUE(is_java_17_or_newer(*java));
    EXPECT_FALSE(fs::exists(runtime() / "lib/left-over"));
    EXPECT_EQ(runtimes(), std::vector<std::string>{"java-17"});
    EXPECT_EQ(statuses(sent), (std::vector<std::string>{
                                  st("Java 17 not found. Downloading local JRE..."),
                                  st("Querying Adoptium API..."), st("Downloading Java 17 JRE..."),
                                  st("Extracting Java..."), st("Local Java ready.")}));
  }
}

// The override path ends in byte 0xff, which is not valid UTF-8. It is skipped without even the
// "missing or older" status, although the file itself would qualify, and the PATH Java is used.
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

// An environment holding only PATH gives no data folder. The run fails after the search, with the
// "Downloading" status already sent.
TEST_F(SetupJava, NoDataFolderFailsAfterTheSearch) {
  platform::MapEnvironment bare;
  bare.set("PATH", (dir_ / "empty-bin").string());
  auto java = provide_java(events_, JavaSetup{bare, vendor_.base()});
  EXPECT_EQ(java.error(), "Could not find system data directory");
  EXPECT_EQ(statuses(),
            (std::vector<std::string>{st("Java 17 not found. Downloading local JRE...")}));
}

// `setup_java` returns the chosen path as a JSON string. This depends on the machine having Java
// 17+ at "/usr/bin/java".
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
