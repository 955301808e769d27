/*
 * Runs download_file against a local fake HTTP server and checks the bytes, folders and progress
 * events it leaves behind. The DownloadFile fixture holds a server, a temporary base folder, a
 * RecordingEventSink and an HTTP client. Its download helper turns a relative path and an optional
 * SHA-1 into a DownloadTarget. Tests cover streaming with progress, checksum checks, reuse of
 * files already present, HTTP and network failures, and cleanup of temporary .part files. They
 * also cover file modes, long names, redirects, and which relative paths are accepted or refused.
 */
#include "commands/downloader/download_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/downloader/download_test_support.hpp"
#include "fakes/fake_server.hpp"
#include "support/temp_dir.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using test::sha1_of;

// Lists every file and folder below folder as relative, sorted paths so that leftover temporary
// files show up; the iterator throws if folder does not exist.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(e.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DownloadFile : public ::testing::Test {
 protected:
  // Fetches server_.base() + route into path below the temporary folder.
  Status download(const std::string& path, std::optional<std::string> sha1 = std::nullopt,
                  std::string route = "/file") {
    return download_file(events_, *client_, dir_.path(),
                         DownloadTarget{server_.base() + route, path, std::move(sha1)});
  }
  std::vector<std::string> payloads() const { return test::progress_payloads(events_); }

  fakes::FakeServer server_;
  testing::TempDir dir_;
  RecordingEventSink events_;
  // Built from net::main_client; download dereferences it directly.
  Result<net::HttpClient> client_ = net::HttpClient::build(net::main_client);
};

TEST_F(DownloadFile, StreamsIntoPlaceWithAnEventPerChunk) {
  // 300000 bytes, enough that at least two progress events are expected.
  const std::string body(300000, 'x');
  server_.on("GET", "/file", Reply::text(200, body));
  auto status = download("libraries/a/b.jar", sha1_of(body));
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(testing::read_file(dir_ / "libraries/a/b.jar"), body);
  EXPECT_EQ(entries_of(dir_.path()),
            (std::vector<std::string>{"libraries", "libraries/a", "libraries/a/b.jar"}));
  auto events = payloads();
  ASSERT_GE(events.size(), 2u);
  // The last event reports the full size, which also appears as the total taken from the reply's
  // length.
  EXPECT_EQ(events.back(), R"({"downloaded_bytes":300000,"total_bytes":300000})");
  EXPECT_EQ(server_.requests("/file")[0].header("user-agent"), "Vekso-Launcher/0.1.2");
}

TEST_F(DownloadFile, UnknownLengthGivesTotalZero) {
  Reply reply = Reply::text(200, std::string(100000, 'y'));
  // A chunked reply carries no length, so every event reports a total of 0.
  reply.chunked = true;
  server_.on("GET", "/file", reply);
  ASSERT_TRUE(download("f.bin").ok());
  auto events = payloads();
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) EXPECT_NE(e.find(R"("total_bytes":0})"), std::string::npos) << e;
  EXPECT_EQ(events.back(), R"({"downloaded_bytes":100000,"total_bytes":0})");
}

TEST_F(DownloadFile, EmptyBodyMakesAnEmptyFileWithoutEvents) {
  server_.on("GET", "/file", Reply::text(200, ""));
  // The checksum passes for the empty file, and receiving no bytes means no progress events are
  // sent.
  auto status = download("empty.txt", "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(fs::is_regular_file(dir_ / "empty.txt"));
  EXPECT_EQ(fs::file_size(dir_ / "empty.txt"), 0u);
  EXPECT_TRUE(payloads().empty());
}

TEST_F(DownloadFile, Sha1Outcomes) {
  const std::string body = "library bytes";
  const std::string good = sha1_of(body);
  std::string upper = good;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server_.on("GET", "/file", Reply::text(200, body));
  struct Case {
    const char* name;
    std::optional<std::string> sha1;
    bool ok;
  } cases[] = {
      {"match", good, true},        {"absent", std::nullopt, true}, {"empty", "", false},
      {"upper case", upper, false}, {"padded", " " + good, false},  {"other", sha1_of("x"), false},
  };
  for (const auto& c : cases) {
    // Removed each time because a file already present with no hash given would be kept without a
    // download.
    fs::remove_all(dir_ / "d");
    auto status = download("d/file.jar", c.sha1);
    // An empty, upper-case or padded hash fails just like a wrong one, so the check is an exact
    // text match.
    EXPECT_EQ(status.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(testing::read_file(dir_ / "d/file.jar"), body) << c.name;
    } else {
      EXPECT_EQ(status.error(),
                "SHA1 mismatch for d/file.jar: expected " + *c.sha1 + ", got " + good)
          << c.name;
      // The folder d remains, but neither the file nor any temporary is left inside it.
      EXPECT_TRUE(entries_of(dir_ / "d").empty()) << c.name;
    }
  }
}

TEST_F(DownloadFile, ExistingFileIsKeptOnlyWhenItPassesTheCheck) {
  const std::string fresh = "fresh bytes";
  server_.on("GET", "/file", Reply::text(200, fresh));
  testing::write_file(dir_ / "kept.jar", "old");
  fs::create_directories(dir_ / "folder.jar");
  testing::write_file(dir_ / "stale.jar", "corrupt");

  ASSERT_TRUE(download("kept.jar").ok());                  // no SHA-1: kept
  ASSERT_TRUE(download("kept.jar", sha1_of("old")).ok());  // matching: kept
  // A folder at the target path also counts as present when no hash is given.
  ASSERT_TRUE(download("folder.jar").ok());                // anything at all, no SHA-1
  // None of the three calls reached the server.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(payloads().empty());
  EXPECT_EQ(testing::read_file(dir_ / "kept.jar"), "old");

  auto status = download("stale.jar", sha1_of(fresh));  // mismatching: fetched again
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(testing::read_file(dir_ / "stale.jar"), fresh);
  EXPECT_EQ(server_.requests().size(), 1u);

  // An empty SHA-1 matches no file: the one present is not taken unchecked,
  // and the fresh bytes fail the check as well.
  EXPECT_EQ(download("kept.jar", "").error(),
            "SHA1 mismatch for kept.jar: expected , got " + sha1_of(fresh));
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(DownloadFile, ErrorStatusCreatesNoFile) {
  server_.on("GET", "/file", Reply::text(404, "<html>missing</html>"));
  auto status = download("downloads/mods.zip");
  EXPECT_EQ(status.error(), "Failed to download downloads/mods.zip (HTTP 404 Not Found)");
  // The parent folder is created before the request and stays after the failure.
  EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"downloads"}));
  server_.on("GET", "/odd", Reply::text(599, ""));
  // A status with no known reason phrase is shown as <unknown status code>.
  EXPECT_EQ(download("x.bin", std::nullopt, "/odd").error(),
            "Failed to download x.bin (HTTP 599 <unknown status code>)");
}

TEST_F(DownloadFile, CutConnectionLeavesNothingUnderTheFinalName) {
  Reply reply = Reply::text(200, std::string(200000, 'z'));
  // The connection is cut after 70000 of the 200000 bytes.
  reply.cut_after = 70000;
  server_.on("GET", "/file", reply);
  testing::write_file(dir_ / "mods/a.jar", "previous");
  auto status = download("mods/b.jar", sha1_of(std::string(200000, 'z')));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "request or response body error");
  // Neither b.jar nor its temporary is left, and the unrelated a.jar is untouched.
  EXPECT_EQ(entries_of(dir_ / "mods"), (std::vector<std::string>{"a.jar"}));
  // Progress events for the bytes received before the cut were still sent.
  EXPECT_FALSE(payloads().empty());
}

TEST_F(DownloadFile, LeftoversOfAKilledDownloadGoButALiveOneStays) {
  server_.on("GET", "/file", Reply::text(200, "new"));
  const fs::path mods = dir_ / "mods";
  // Temporaries are named after the target file as .b.jar.part- plus a suffix. By the expected
  // listing, only .b.jar.part-Ab12Cd is removed. The temporary of a.jar, the locked one, and those
  // whose suffix is longer or contains a dot all stay.
  for (const char* name : {".b.jar.part-Ab12Cd", ".b.jar.part-Zz99zz", ".a.jar.part-Ab12Cd",
                           ".b.jar.part-long123", ".b.jar.part-ab.1cd"}) {
    testing::write_file(mods / name, "left");
  }
  // A download still running holds a lock on its file.
  const int live = ::open((mods / ".b.jar.part-Zz99zz").c_str(), O_RDONLY | O_CLOEXEC);
  // Closing the descriptor after the call releases this lock.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  auto status = download("mods/b.jar");
  ::close(live);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(entries_of(mods),
            (std::vector<std::string>{".a.jar.part-Ab12Cd", ".b.jar.part-Zz99zz",
                                      ".b.jar.part-ab.1cd", ".b.jar.part-long123", "b.jar"}));
  EXPECT_EQ(testing::read_file(mods / "b.jar"), "new");
}

TEST_F(DownloadFile, TheFilesModeFollowsTheUmask) {
  server_.on("GET", "/file", Reply::text(200, "body"));
  for (mode_t mask : {022, 077, 002, 027}) {
    const std::string path = "mode/" + std::to_string(mask) + ".bin";
    // The umask applies to the whole process, so it is set only around the call and restored
    // before any assertion can return early.
    const mode_t previous = ::umask(mask);
    auto status = download(path);
    ::umask(previous);
    ASSERT_TRUE(status.ok()) << status.error();
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / path).c_str(), &st), 0);
    // The file gets 0666 minus the mask: 022 gives 0644, 077 gives 0600, 002 gives 0664 and 027
    // gives 0640.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << path;
  }
}

TEST_F(DownloadFile, NamesAsLongAsTheSystemAllowsAreDownloadedLikeShortOnes) {
  server_.on("GET", "/file", Reply::text(200, "long"));
  // The temporary beside a name of 243 to 255 bytes keeps only the start of it.
  for (const std::string& name : {std::string(243, 'a'), std::string(253, 'b') + "\xc3\xa9"}) {
    auto status = download("mods/" + name, sha1_of("long"));
    ASSERT_TRUE(status.ok()) << name.size() << ": " << status.error();
    EXPECT_EQ(testing::read_file(dir_ / "mods" / name), "long");
  }
  // Exactly the two files remain, and no temporary is left.
  EXPECT_EQ(entries_of(dir_ / "mods").size(), 2u);
}

TEST_F(DownloadFile, NoResponseIsANetworkError) {
  fakes::RefusedPort refused;
  auto status = download_file(events_, *client_, dir_.path(),
                              DownloadTarget{refused.base() + "/x.jar", "libs/x.jar", {}});
  EXPECT_EQ(status.error(),
            "Network error downloading libs/x.jar: error sending request for url (" +
                refused.base() + "/x.jar)");
  // The parent folder libs is created before the request fails.
  EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"libs"}));
}

TEST_F(DownloadFile, RedirectsAreFollowedUpToTheClientsLimit) {
  server_.on("GET", "/moved", Reply::redirect("/file"));
  server_.on("GET", "/file", Reply::text(200, "moved bytes"));
  ASSERT_TRUE(download("a.jar", sha1_of("moved bytes"), "/moved").ok());
  EXPECT_EQ(testing::read_file(dir_ / "a.jar"), "moved bytes");

  // A redirect to itself keeps going until the client's limit, which ends in a network error.
  server_.on("GET", "/loop", Reply::redirect("/loop"));
  auto status = download("b.jar", std::nullopt, "/loop");
  EXPECT_EQ(status.error().rfind("Network error downloading b.jar: error following redirect", 0),
            0u)
      << status.error();
  EXPECT_FALSE(fs::exists(dir_ / "b.jar"));
}

TEST_F(DownloadFile, TargetsLeavingTheBaseAreRefusedBeforeAnything) {
  server_.on("GET", "/file", Reply::text(200, "x"));
  // Parent steps, absolute paths, backslash roots, drive letters with or without a slash, UNC
  // names, and paths that name the base itself are all refused.
  for (const char* path :
       {"../x.jar", "/etc/x.jar", "\\x.jar", "C:/x.jar", "c:x.jar", "a/../../x.jar", "a\\..\\x.jar",
        "\\\\server\\share\\x.jar", "", ".", "./"}) {
    auto status = download(path);
    EXPECT_EQ(status.error(),
              std::string("Refusing to download ") + path + ": the path leaves the target folder");
  }
  // The refusal comes before any request is made or any folder is created.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(entries_of(dir_.path()).empty());
}

TEST_F(DownloadFile, PlainRelativePathsAreAccepted) {
  server_.on("GET", "/file", Reply::text(200, "x"));
  // Redundant ./ and // parts are allowed, and a backslash acts as a folder separator, so d\e.jar
  // lands in d/e.jar. A colon after the first component is also allowed.
  for (const char* path : {"./a.jar", "b//c.jar", "d\\e.jar", "f/./g.jar", "mods/c:d"}) {
    auto status = download(path);
    EXPECT_TRUE(status.ok()) << path << ": " << status.error();
  }
  EXPECT_EQ(testing::read_file(dir_ / "d/e.jar"), "x");
  EXPECT_EQ(testing::read_file(dir_ / "b/c.jar"), "x");
}

}  // namespace
}  // namespace vesko::downloader
